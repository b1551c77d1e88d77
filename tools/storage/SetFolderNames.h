// The names of a table set on disk: the folder the library reads (DIR/QVX),
// the names its files go by in it, the record beside them, and the names
// `korvalin tables make` gives the folders of a set being written or replaced.
#pragma once

#include <string>

namespace korvalin {

// The record of how a set was made, a text file beside its 35 tables. The
// library opens only its table files, never this one.
inline constexpr char RecordFileName[] = "Korvalin_48207-record.txt";

// What follows the set folder's name in the names of the two folders that
// make leaves only when it is interrupted: the new set being written (or, on
// Linux, the old set being removed after the swap), and the old set moved
// aside during a swap in two steps (Windows). Neither is ever read as a set.
inline constexpr char NewSetSuffix[] = ".korvalin-new";
inline constexpr char OldSetSuffix[] = ".korvalin-old";

// What follows the set folder's name in the names of the folders that make
// sets aside when it cannot remove them, numbered from 1 so that none is in
// the way of a later make: a set already replaced (QVX.korvalin-replaced-1)
// and a set left unfinished (QVX.korvalin-unfinished-1). Neither is ever read
// as a set.
inline constexpr char ReplacedAsideSuffix[] = ".korvalin-replaced-";
inline constexpr char UnfinishedAsideSuffix[] = ".korvalin-unfinished-";

// The lock file make holds while it writes into a folder (Windows only;
// deleted by the system when make ends).
inline constexpr char SetLockSuffix[] = ".korvalin-lock";

// The library's folder of table files, "QVX".
std::string SetFolderName();

// The name of table N's file within the set folder, "Korvalin_48207NNN.bin".
std::string TableFileName(int tableNumber);

// DIR/QVX, DIR/QVX.korvalin-new and DIR/QVX.korvalin-old.
std::string SetFolderPath(const std::string& directory);
std::string NewSetFolderPath(const std::string& directory);
std::string OldSetFolderPath(const std::string& directory);

// The file NAME within the folder FOLDER.
std::string PathInFolder(const std::string& folder, const std::string& name);

// DIR/QVX/Korvalin_48207-record.txt.
std::string RecordFilePath(const std::string& directory);

// True for the names of a set folder's own files: the 35 tables and the record.
bool IsSetFileName(const std::string& name);

}  // namespace korvalin
