// The objects of the Windows layer are allocated with new. These replace the standard library's
// operators, which would bring its exception machinery into the program: allocations go
// straight to the C heap and, as everywhere in the intro, their results are not tested.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size)
{
    return std::malloc(size);
}

void operator delete(void* pointer) noexcept
{
    std::free(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    std::free(pointer);
}
