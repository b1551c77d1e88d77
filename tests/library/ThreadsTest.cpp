// Calls from several threads at once get exactly what the same calls get one
// at a time: the generator and the selection cache belong to the calling thread.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "support/HostDataArray.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"

namespace korvalin {
namespace {

using testing::HostDataArray;

// Call i of a stream: directions spread over the grid and a little beyond it.
HostDataArray StreamCall(const std::string& directory, int i) {
  HostDataArray array;
  array.SetDirectory(directory);
  array.SetIncident(testing::DirectionFromAngles((i * 37 % 230) * 0.1, (i * 53 % 3600) * 0.1));
  array.SetSeed(static_cast<double>(i) * 7919.0);
  return array;
}

TEST(Threads, InterleavedCallsMatchTheSameCallsMadeAlone) {
  testing::TemporaryDirectory directory;
  testing::WriteTableSet(directory.path(), testing::DistinctTableSet());
  constexpr int ThreadCount = 8;
  constexpr int CallsPerThread = 20000;

  std::vector<HostDataArray> alone;
  std::vector<int> aloneResults;
  {
    const testing::LibraryInstance library;
    for (int i = 0; i < ThreadCount * CallsPerThread; ++i) {
      alone.push_back(StreamCall(directory.path(), i));
      aloneResults.push_back(library.Scatter(alone.back().data()));
    }
  }

  // A fresh instance, so the first calls of all threads race the load.
  const testing::LibraryInstance library;
  std::vector<HostDataArray> together(alone.size());
  std::vector<int> togetherResults(alone.size());
  std::vector<std::thread> threads;
  for (int t = 0; t < ThreadCount; ++t) {
    threads.emplace_back([&, t] {
      for (int j = 0; j < CallsPerThread; ++j) {
        const int i = j * ThreadCount + t;  // each thread takes every eighth call
        together[i] = StreamCall(directory.path(), i);
        togetherResults[i] = library.Scatter(together[i].data());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  int refused = 0;
  for (std::size_t i = 0; i < alone.size(); ++i) {
    ASSERT_EQ(togetherResults[i], aloneResults[i]) << "call " << i;
    ASSERT_EQ(std::memcmp(together[i].data(), alone[i].data(), sizeof alone[i].slots), 0)
        << "call " << i;
    refused += aloneResults[i] != 0;
  }
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, static_cast<int>(alone.size()) / 2);
}

}  // namespace
}  // namespace korvalin
