// The set's folder on Windows: a handle that shares reading and writing but
// not deletion, so that no program can rename or remove the folder while the
// load holds it (a rename asks for the right to delete), and each file opened
// by its whole path, which therefore names a file of this folder.
//
// The hold is an addition to the load, never a new way for it to fail: whether
// a set loads is decided by opening its 35 files by their ANSI paths, as the
// load always has, and where the folder cannot be held the load goes on
// without the hold. The files are deliberately not opened through the wide
// API's long-path form (\\?\): on a Windows without long paths enabled that
// would load sets whose files the ANSI paths cannot open, and the host would
// see another library. Only the hold names the folder in that form, so that a
// folder whose path is longer than MAX_PATH is held too.
#include <windows.h>

#include "tables/ScatterTableSet.h"
#include "tables/TableFileName.h"
#include "tables/TableFolder.h"

namespace korvalin {
namespace {

// Wide characters of the folder's full path in the long form; a folder whose
// path is longer (a relative text under a very deep current folder) is loaded
// without the hold.
constexpr DWORD LongFolderPathChars = 1024;

// The long form: \\?\ before a drive's full path, \\?\UNC\ before a share's.
constexpr wchar_t LongPathPrefix[] = L"\\\\?\\";
constexpr wchar_t LongSharePrefix[] = L"\\\\?\\UNC\\";

// Appends TEXT to OUT at LENGTH; false if it would not fit with its NUL.
bool AppendWide(const wchar_t* text, wchar_t (&out)[LongFolderPathChars], DWORD& length) {
  for (; *text != L'\0'; ++text) {
    if (length + 1 >= LongFolderPathChars) return false;
    out[length++] = *text;
  }
  out[length] = L'\0';
  return true;
}

// PATH as the file functions read it (the ANSI or OEM code page, whichever
// they use), made whole against the current folder and written in the long
// form, which CreateFileW takes at any length. The full path is what an ANSI
// open resolves PATH to, so the held folder is the one the files come from.
bool LongFormOfPath(const char* path, wchar_t (&longForm)[LongFolderPathChars]) {
  wchar_t wide[LongFolderPathChars];
  const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
  if (MultiByteToWideChar(codePage, 0, path, -1, wide, LongFolderPathChars) == 0) return false;
  wchar_t full[LongFolderPathChars];
  const DWORD fullLength = GetFullPathNameW(wide, LongFolderPathChars, full, nullptr);
  if (fullLength == 0 || fullLength >= LongFolderPathChars) return false;
  DWORD length = 0;
  longForm[0] = L'\0';
  const bool device = full[0] == L'\\' && full[1] == L'\\' &&
                      (full[2] == L'?' || full[2] == L'.') && full[3] == L'\\';
  if (device) return AppendWide(full, longForm, length);  // already a device path
  const bool share = full[0] == L'\\' && full[1] == L'\\';
  if (share) return AppendWide(LongSharePrefix, longForm, length) &&
                    AppendWide(full + 2, longForm, length);
  return AppendWide(LongPathPrefix, longForm, length) && AppendWide(full, longForm, length);
}

}  // namespace

bool OpenTableFolder(const char* path, TableFolder& folder) {
  folder.handle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
  wchar_t longForm[LongFolderPathChars];
  if (!LongFormOfPath(path, longForm)) return true;  // loaded without the hold
  // FILE_FLAG_BACKUP_SEMANTICS opens a folder; listing is the access whose
  // sharing a rename of the folder must respect.
  const HANDLE handle =
      CreateFileW(longForm, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // A sharing violation is a program renaming or removing the folder at this
  // moment (it holds the right to delete it): a load now could read files of
  // two sets, so this call loads nothing and a later one tries again. Any
  // other failure (no such folder, one that may not be listed) leaves the
  // files' own opens to decide.
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) return false;
  folder.handle = reinterpret_cast<std::intptr_t>(handle);
  return true;  // held, or loaded without the hold where it cannot be taken
}

bool ReadScatterTableInFolder(const TableFolder& /*folder*/, const char* directory,
                              int tableNumber, ScatterTable& table) {
  char path[PathBufferBytes];
  return FormatTablePath(directory, tableNumber, path) && ReadScatterTable(path, table);
}

void CloseTableFolder(const TableFolder& folder) {
  const HANDLE handle = reinterpret_cast<HANDLE>(folder.handle);
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

}  // namespace korvalin
