// The program's own file: not in the library's list, so its names are its own.
namespace {
constexpr unsigned kWhite = 0xFFFFFFFFu;
}  // namespace
int main() { return kWhite == 0; }
