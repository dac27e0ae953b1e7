// Pixel memory: the large blocks of pixels (a picture's copy in SDL's software renderer, the
// off-screen target, a frame read back) in mappings of their own, aligned so that the kernel may
// back them with 2 MiB pages. A new 960 x 640 picture is then filled with a page fault for its
// first 2 MiB and 100 for the rest instead of 600, each a trap, a zeroed page and its accounting:
// the headless playthrough's main thread takes about 2,000 faults fewer (of 4,200). A block
// smaller than kLargePixelBlock comes from malloc as before (a 2 MiB page would not fit in it);
// a freed block goes back to the system at once, as malloc's large blocks did.
//
//   engine::usePixelMemoryInSdl();                        // once, first thing (runMain does)
//   void* p = engine::allocatePixels(bytes);  ...  engine::freePixels(p);
// Where the kernel does not take the advice (huge pages turned off) the blocks are ordinary
// memory. Sanitizer builds, and the browser, take every block from malloc, so that the sanitizer
// still watches over pixels. Any thread.
#pragma once

#include <cstddef>
#include <new>

namespace engine {

// The smallest block given a mapping of its own: one 2 MiB page.
inline constexpr std::size_t kLargePixelBlock = std::size_t{2} << 20;

// `bytes` of memory for pixels, not cleared; null when there is none.
void* allocatePixels(std::size_t bytes);
// Frees what allocatePixels gave (null allowed).
void freePixels(void* block);
// Whether this build gives large blocks mappings of their own (not in sanitizer builds or the
// browser), and whether `address` lies in one (tests).
bool mapsLargePixelBlocks();
bool inMappedPixelBlock(const void* address);

// SDL's allocations (its surfaces, and so the software renderer's textures and target) go through
// allocatePixels from here on; what SDL allocated before is freed the way it was allocated.
// Calling it again changes nothing.
void usePixelMemoryInSdl();

// A standard allocator over allocatePixels, for a vector of pixels.
template <class T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <class U>
    PixelAllocator(const PixelAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        void* p = allocatePixels(n * sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { freePixels(p); }
    template <class U>
    bool operator==(const PixelAllocator<U>&) const {
        return true;
    }
};

}  // namespace engine
