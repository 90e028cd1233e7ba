// Loses one allocation on purpose: the test command's sanitizer run must report it.
#include <cstdio>

int main()
{
    volatile int* pLost = new int(7);
    std::printf("%d\n", *pLost);
    pLost = nullptr;
    return 0;
}
