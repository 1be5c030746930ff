// The interpreter loop (ScriptVM.cpp) and the files whose small functions it inlines, compiled as
// one unit by design: compiled apart, or split between the library's batches of six as a new
// file's name may split them, some scripts ran a fifth slower. CMakeLists.txt marks the files as
// headers, so that they are compiled here only; tests/layering checks that the build does so.
// ORDER UNIT: the order the batch of the unity build had.
#include "KRX/ByteCode.cpp"
#include "KRX/Interpreter/IntLoop.cpp"
#include "KRX/Interpreter/IntStatement.cpp"
#include "KRX/Interpreter/RegisterForm.cpp"
#include "KRX/Interpreter/RegisterRun.cpp"
#include "KRX/Interpreter/ScriptVM.cpp"
