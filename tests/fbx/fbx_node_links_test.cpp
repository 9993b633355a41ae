// The node tree the parent links of a file make: the first parent of a node
// wins, a link that would close a loop is dropped, and a chain nested far
// deeper than any level reads whole.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fbx_test_util.h"

namespace {

using fbxtest::LoadedFile;
using fbxtest::fixture;

// The names from node up to the root, "X<Y<Z<RootNode"; "loop" when the walk
// does not end within the file's node count.
std::string pathUp(const KFbxNode* node) {
  std::string path = node->GetName();
  for (int steps = 0; steps < 20; ++steps) {
    node = node->GetParent();
    if (node == nullptr) return path;
    path += std::string("<") + node->GetName();
  }
  return "loop";
}

TEST(FbxNodeLinks, LinksThatWouldCloseALoopAreDropped) {
  LoadedFile file(fixture("links.fbx"));
  ASSERT_TRUE(file.ok()) << file.errorText();
  KFbxNode* root = file.root();
  ASSERT_EQ(root->GetChildCount(), 2);
  EXPECT_STREQ(root->GetChild(0)->GetName(), "Z");
  EXPECT_STREQ(root->GetChild(1)->GetName(), "A");
  struct Case {
    const char* node;
    const char* path;
  };
  const Case cases[] = {
      {"X", "X<Y<Z<RootNode"}, {"W", "W<Y<Z<RootNode"}, {"D", "D<C<A<RootNode"}, {"B", "B<A<RootNode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    KFbxNode* node = file.node(c.node);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(pathUp(node), c.path);
  }
  EXPECT_EQ(file.node("Y")->GetChildCount(), 2);  // X, then W
  EXPECT_EQ(file.node("A")->GetChildCount(), 2);  // B, then C
}

// Each node the only child of the one before, one unit above it, linked
// from the top down: every link is made under the deepest node so far.
TEST(FbxNodeLinks, AChainOfAHundredThousandNodesReadsWhole) {
  constexpr int kDepth = 100000;
  // A name of its own: two test runs on one machine must not share the file.
  char name[] = "/tmp/kuvo-fbx-chain-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::filesystem::path path = name;
  {
    std::ofstream out(path);
    out << "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\nObjects:  {\n";
    for (int i = 0; i < kDepth; ++i)
      out << "\tModel: " << 1000 + i << ", \"Model::N" << i << "\", \"Null\" {\n\t\tProperties70:  {\n"
          << "\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",0,0,1\n\t\t}\n\t}\n";
    out << "}\nConnections:  {\n\tC: \"OO\",1000,0\n";
    for (int i = 1; i < kDepth; ++i) out << "\tC: \"OO\"," << 1000 + i << "," << 999 + i << "\n";
    out << "}\n";
    ASSERT_TRUE(out.good());
  }
  {
    LoadedFile file(path.string());
    ASSERT_TRUE(file.ok()) << file.errorText();
    int depth = 0;
    KFbxNode* deepest = file.root();
    while (deepest->GetChildCount() > 0) {
      ASSERT_EQ(deepest->GetChildCount(), 1);
      deepest = deepest->GetChild(0);
      ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(std::string(deepest->GetName()), "N" + std::to_string(kDepth - 1));
    // Its global transform composes every node above it.
    EXPECT_VEC3_NEAR(deepest->GetGlobalFromDefaultTake().GetT(), 0, 0, kDepth, 0);
  }
  std::filesystem::remove(path);
}

}  // namespace
