// Another program running a key record of its own, for the key record's smoke test: two records on
// one server, each in its own process.
//
//   platform_gtk_record_peer DISPLAY
//
// Writes one byte to its standard output once the record runs (1; 0 when it could not start),
// keeps it running until its standard input ends, then drops it and exits 0.

#include "platform/backend/gtk/KeyMapWatch.h"

#include <unistd.h>

#include <memory>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::unique_ptr<KeyMapWatch> Record = KeyMapWatch::Start(argv[1], [] {});
    const char Started = Record ? 1 : 0;
    if (write(STDOUT_FILENO, &Started, 1) != 1 || !Record)
        return 1;
    char Byte = 0;
    while (read(STDIN_FILENO, &Byte, 1) > 0) {
    }
    Record.reset();
    return 0;
}
