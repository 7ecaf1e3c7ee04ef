// orvel-sign-release: makes the signed answer that the update server serves at "/api/version".
//
//   orvel-sign-release --key-file FILE LATEST URL   sign with the private key in FILE, which only
//                                                   its owner may read or write (no group or
//                                                   other permission bit)
//   orvel-sign-release --key HEX LATEST URL         sign with the private key given as hex (it
//                                                   then shows in the process list)
//   orvel-sign-release --generate-key FILE          write a new private key to FILE (mode 0600)
//                                                   and print its public key
//
// A private key is the 64-hex-digit Ed25519 seed. The answer is signed with the message tag
// this tool was built with, so build it with the same ORVEL_UPDATE_MESSAGE_TAG as the release.

#include "ReleaseSigner.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace
{
int usage()
{
    std::cerr << "usage: orvel-sign-release --key-file FILE LATEST URL\n"
                 "       orvel-sign-release --key HEX LATEST URL\n"
                 "       orvel-sign-release --generate-key FILE\n"
                 "--key-file FILE must be readable and writable by its owner only (chmod 600 FILE).\n"
                 "--key HEX puts the private key on the command line: it then shows in the process\n"
                 "list to every user of the machine, and in the shell history.\n";
    return 2;
}

// The key file holds the hex seed, white space allowed; anything longer than a few lines is not one.
// A file that its group or other users may read or write is refused before anything is read: the
// key in it has to be taken as known to them. The mode is taken from the opened file itself.
bool readKeyFile (const char* path, std::string& text)
{
    const int fd = ::open (path, O_RDONLY | O_NOCTTY);

    if (fd < 0)
    {
        std::cerr << "cannot read " << path << ": " << std::strerror (errno) << "\n";
        return false;
    }

    struct stat status {};
    if (::fstat (fd, &status) != 0)
    {
        std::cerr << "cannot read " << path << ": " << std::strerror (errno) << "\n";
        ::close (fd);
        return false;
    }

    if ((status.st_mode & 077) != 0)
    {
        char mode[8];
        std::snprintf (mode, sizeof (mode), "%04o", (unsigned) (status.st_mode & 07777));
        std::cerr << "refusing " << path << ": its mode " << mode << " gives its group or other users"
                  << " access to the private key; a key file must be its owner's alone (chmod 600 " << path
                  << "), and a key that others could read is best replaced by a new one\n";
        ::close (fd);
        return false;
    }

    text.assign (4096, '\0');
    size_t length = 0;
    ssize_t n = 0;
    while (length < text.size() && (n = ::read (fd, text.data() + length, text.size() - length)) > 0)
        length += (size_t) n;

    if (n != 0)
        std::cerr << "cannot read " << path << ": " << (n < 0 ? std::strerror (errno) : "too long for a key file") << "\n";

    ::close (fd);
    text.resize (length);
    return n == 0;
}

int generateKey (const char* path)
{
    if (sodium_init() < 0)
        return 1;

    SigningSeed seed;
    randombytes_buf (seed.data(), seed.size());

    std::string seedHex (seed.size() * 2 + 1, '\0');
    sodium_bin2hex (seedHex.data(), seedHex.size(), seed.data(), seed.size());
    seedHex.back() = '\n';

    const int fd = ::open (path, O_WRONLY | O_CREAT | O_EXCL, 0600);

    if (fd < 0)
    {
        std::cerr << "cannot create " << path << ": " << std::strerror (errno) << " (an existing file is never overwritten)\n";
        return 1;
    }

    const bool written = ::write (fd, seedHex.data(), seedHex.size()) == static_cast<ssize_t> (seedHex.size());
    const bool closed = ::close (fd) == 0;
    sodium_memzero (seedHex.data(), seedHex.size());

    if (! written || ! closed)
    {
        std::cerr << "cannot write " << path << "\n";
        return 1;
    }

    std::cout << publicKeyHex (seed) << "\n";
    sodium_memzero (seed.data(), seed.size());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 3 && std::strcmp (argv[1], "--generate-key") == 0)
        return generateKey (argv[2]);

    if (argc != 5)
        return usage();

    std::string keyText;

    if (std::strcmp (argv[1], "--key-file") == 0)
    {
        if (! readKeyFile (argv[2], keyText))
            return 1;
    }
    else if (std::strcmp (argv[1], "--key") == 0)
    {
        keyText = argv[2];
    }
    else
    {
        return usage();
    }

    SigningSeed seed;
    const bool keyRead = parseSigningSeed (keyText, seed);
    sodium_memzero (keyText.data(), keyText.size());

    if (! keyRead)
    {
        std::cerr << "the private key must be 64 hex digits (a 32-byte Ed25519 seed)\n";
        return 1;
    }

    std::cout << makeReleaseAnswer (argv[3], argv[4], seed) << "\n";
    sodium_memzero (seed.data(), seed.size());
    return 0;
}
