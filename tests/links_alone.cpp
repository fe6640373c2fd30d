// The whole program besides the one library it is linked with: see tests/CMakeLists.txt.
int main() {
    return 0;
}
