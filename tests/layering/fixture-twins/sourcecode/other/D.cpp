// Another library.
namespace {
float Finite(float v) { return v; }
}  // namespace
