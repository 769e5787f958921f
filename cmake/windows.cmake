# The libraries of the Windows build. Boost (Asio, Beast) and nlohmann-json are header-only, so
# Debian's headers serve the cross compiler too; each is reached through a folder that holds only
# a link to it, never through /usr/include itself, whose other headers are Linux's.
find_package(Threads REQUIRED)

set(TARVEX_CABECALHOS_HOSPEDEIROS ${CMAKE_BINARY_DIR}/cabecalhos_hospedeiros)
foreach(pasta boost nlohmann)
  file(MAKE_DIRECTORY ${TARVEX_CABECALHOS_HOSPEDEIROS}/${pasta}_raiz)
  file(CREATE_LINK /usr/include/${pasta} ${TARVEX_CABECALHOS_HOSPEDEIROS}/${pasta}_raiz/${pasta}
       SYMBOLIC)
endforeach()
add_library(Boost::headers INTERFACE IMPORTED)
target_include_directories(Boost::headers SYSTEM INTERFACE ${TARVEX_CABECALHOS_HOSPEDEIROS}/boost_raiz)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM
                           INTERFACE ${TARVEX_CABECALHOS_HOSPEDEIROS}/nlohmann_raiz)

# Windows 10 and later; no min/max macros over std::min. Boost 1.74's awaitable.hpp uses
# std::exchange without including <utility>, which this compiler's headers do not bring in.
# localtime_r and gmtime_r, as on Linux.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN
                        _POSIX_THREAD_SAFE_FUNCTIONS)
add_compile_options(-include utility)
# std::binary_semaphore on winpthreads' sem_t. This libstdc++ has no futex here, and its atomic
# wait can lose a wake-up (the waiter checks the value outside the lock the notifier never takes).
# A stop_callback's destructor waits on such a semaphore while another thread runs the callback,
# so stopping a thread blocked on a condition_variable_any with a stop_token (every Fio) could
# leave both waiting for ever: a stop, or the fatal end, that never ended.
add_compile_definitions(_GLIBCXX_USE_POSIX_SEMAPHORE=1)
# One executable with nothing beside it but the system's DLLs.
add_link_options(-static -static-libgcc -static-libstdc++)
