// Not a file of the program: it takes only the files in its own folder.
namespace {
std::string Text(int n) { return std::to_string(n); }
}  // namespace
