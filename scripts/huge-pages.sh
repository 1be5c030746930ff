# Sourced by build.sh and test.sh: glibc's malloc asks the kernel for transparent huge pages
# (glibc 2.35 and later; an older one ignores the name). Where the kernel hands them out only on
# request (transparent_hugepage set to "madvise"), a compiler's or a test's heap is otherwise
# faulted in 4 KiB at a time, and on a virtual machine each fault is dear: with them, clang checks
# a file alone in about a fifth less processor time and compiles a batch in a twelfth less, and a
# release test that loads a scene runs a twentieth faster. g++ maps most of its memory itself, and
# the sanitizers' programs keep their own allocator: both gain little. A caller's own setting stands.
case ":${GLIBC_TUNABLES:-}:" in
  *:glibc.malloc.hugetlb=*) ;;
  *) export GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1" ;;
esac
