#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

bool CanRewriteLines(std::FILE* stream)
{
    return isatty(fileno(stream)) == 1 && !TerminalIsDumb();
}

int TerminalColumns(std::FILE* stream)
{
    winsize size{};
    return ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 ? int(size.ws_col) : 0;
}
