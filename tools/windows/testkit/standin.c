/* Stands in for one of adb's DLLs in the test package: present, hashable, never loaded. */
__declspec(dllexport) const char* hezhang_standin_name(void) {
    return STANDIN_NAME;
}
