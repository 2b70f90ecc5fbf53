#include "JackServerRegistry.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jacktest
{

namespace
{
    // jackd2's shm.h: the registry's header and its semaphore.
    constexpr key_t registryLockKey = 0x282929;
    constexpr int maxServers = 8;
    constexpr std::size_t serverNameSize = 256;

    struct Server
    {
        int32_t pid;
        char name[serverNameSize + 1];
    };

    struct Header
    {
        char magic[4]; // "KCAJ"
        uint16_t protocol;
        int32_t type;
        int32_t size;
        int32_t headerLength;
        int32_t entryLength;
        Server servers[maxServers];
    };

    static_assert (sizeof (Server) == 264);
    static_assert (offsetof (Header, servers) == 24);

    bool isGone (int pid)
    {
        return pid > 0 && kill (pid, 0) != 0 && errno == ESRCH;
    }

    template <typename Visit>
    int withRegistry (const std::string& path, bool writable, Visit&& visit)
    {
        const int fd = open (path.c_str(), writable ? O_RDWR : O_RDONLY);

        if (fd < 0)
            return errno == ENOENT ? 0 : -1;

        struct stat st
        {
        };
        int result = -1;

        if (fstat (fd, &st) == 0 && (std::size_t) st.st_size >= sizeof (Header))
        {
            void* mapped = mmap (nullptr, sizeof (Header), writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);

            if (mapped != MAP_FAILED)
            {
                auto* header = static_cast<Header*> (mapped);

                if (std::memcmp (header->magic, "KCAJ", 4) == 0 && header->headerLength == (int32_t) sizeof (Header))
                {
                    // jackd takes this before it reads or changes the server slots
                    const int lock = semget (registryLockKey, 0, 0);
                    sembuf take {0, -1, SEM_UNDO};
                    sembuf give {0, 1, SEM_UNDO};

                    if (lock >= 0 && semop (lock, &take, 1) == 0)
                    {
                        result = visit (*header);
                        semop (lock, &give, 1);
                    }
                }

                munmap (mapped, sizeof (Header));
            }
        }

        close (fd);
        return result;
    }
} // namespace

std::vector<RegistrySlot> readRegistry (const std::string& path)
{
    std::vector<RegistrySlot> slots;
    withRegistry (path, false, [&] (Header& header) {
        for (auto& s : header.servers)
            if (s.pid != 0)
                slots.push_back ({s.pid, std::string (s.name, strnlen (s.name, sizeof (s.name)))});

        return 0;
    });
    return slots;
}

int reclaimGoneServers (const std::string& path)
{
    return withRegistry (path, true, [] (Header& header) {
        int freed = 0;

        for (auto& s : header.servers)
        {
            if (isGone (s.pid))
            {
                std::memset (&s, 0, sizeof (s));
                ++freed;
            }
        }

        return freed;
    });
}

} // namespace jacktest
