/*
 * Wraps a C string in std::string and tests the copy.
 */
namespace {
std::string Text(const char* s) { return s; }
TEST(A, One) { EXPECT_EQ(Text("a"), "a"); }
}  // namespace
