// Linked with the whole archive of one area: see CMakeLists.txt.
int main()
{
    return 0;
}
