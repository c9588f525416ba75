#pragma once
// Access to files linked into the binary by qo_embed() (cmake/embed.cmake).
#include <string_view>

#define QO_EMBEDDED_DECLARE(sym)                                                                                       \
    extern "C" const char sym##_begin[];                                                                               \
    extern "C" const char sym##_end[]

#define QO_EMBEDDED_VIEW(sym) (std::string_view(sym##_begin, static_cast<std::size_t>(sym##_end - sym##_begin)))
