# The Windows tests read and write no PNG: libspng is not cross-built, and a target that would
# need it fails at link time with an unresolved spng_ symbol.
if(NOT TARGET spng::spng)
    add_library(spng::spng INTERFACE IMPORTED)
endif()
set(SPNG_FOUND TRUE)
