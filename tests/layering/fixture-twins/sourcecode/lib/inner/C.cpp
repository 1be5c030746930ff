// Another library, below the first one's folder.
namespace {
constexpr unsigned kWhite = 0xFFFFFFFFu;
}  // namespace
