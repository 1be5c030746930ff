// A file of another folder that the program lists among its own.
namespace {
std::string Text(int n) { return std::to_string(n); }
TEST(B, One) { EXPECT_EQ(Text(1), "1"); }
}  // namespace
