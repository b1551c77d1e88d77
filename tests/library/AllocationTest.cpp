// No scattering call allocates from the heap once the tables are loaded.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "support/HostDataArray.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"

extern "C" void* __libc_malloc(std::size_t size);

namespace {
std::atomic<long> allocations{0};
}

// Every malloc of the process, the loaded module's included, is counted here.
extern "C" void* malloc(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}

namespace korvalin {
namespace {

TEST(Allocation, CallsAfterTheLoadAllocateNothing) {
  testing::TemporaryDirectory directory;
  testing::WriteTableSet(directory.path(), testing::DistinctTableSet());
  const testing::LibraryInstance library;
  std::vector<testing::HostDataArray> calls;
  for (int i = 0; i < 2000; ++i) {
    testing::HostDataArray array;
    array.SetDirectory(directory.path());
    array.SetIncident(testing::DirectionFromAngles((i % 240) * 0.1, i * 1.7));
    array.SetSeed(i);
    calls.push_back(array);
  }
  calls.push_back(calls.front());
  calls.back().SetNormal({0.0, 0.0, -1.0});  // a call that exhausts its runs

  testing::HostDataArray first = calls.front();
  ASSERT_EQ(library.Scatter(first.data()), 0);  // loads the tables
  const long before = allocations.load();
  int served = 0;
  for (testing::HostDataArray& array : calls) served += library.Scatter(array.data()) == 0;
  EXPECT_EQ(allocations.load() - before, 0);
  EXPECT_GT(served, 1000);

  // The counter does see allocations.
  void* probe = std::malloc(16);
  EXPECT_GT(allocations.load() - before, 0);
  std::free(probe);
}

}  // namespace
}  // namespace korvalin
