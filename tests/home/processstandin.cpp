// A process that does nothing until it is killed. Tests start it under arguments of their choosing
// to have real command lines and out-of-memory scores to read and write.
#include <unistd.h>

int main()
{
    for (;;)
        pause();
}
