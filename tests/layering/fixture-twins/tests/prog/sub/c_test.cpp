// Beside the program's files, but not in its list: its names are its own.
namespace {
std::string Text(int n) { return std::to_string(n); }
}  // namespace
