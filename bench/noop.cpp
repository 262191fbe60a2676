// The floor of the start-up comparison: a C++ program that does nothing, built by the same
// compiler and linked against the same C++ runtime as the plug-in, so the time it takes is what
// any process of ours pays before its first line of code runs.
int main() { return 0; }
