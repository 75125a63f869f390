#pragma once

#include <string>

// A program that links the JACK test support enters, as it loads and before any thread,
// a mount namespace of its own with an empty tmpfs on /dev/shm: libjack keeps everything
// of its servers there (the registry with room for eight on a machine, the sockets it
// names after a client alone, the semaphores and shared memory), so the servers and
// clients of one test can neither meet nor crowd out those of another test beside it, a
// user's own, or ones a crashed run left behind. The programs a test starts (jackd, the
// instrument, tarvin-send, the updater) inherit it. Root makes the namespace directly,
// another user inside a user namespace of their own where the kernel allows one.
//
// Where neither works, every test of the program is skipped with the reason, and with
// TARVIN_REQUIRE_PRIVATE_JACK set (as CI sets it) fails with it instead.

// Empty once the namespace is entered; otherwise why it could not be.
const std::string& PrivateJackRefusal();
