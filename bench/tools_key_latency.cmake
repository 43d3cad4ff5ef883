# key_latency: time from a key written to the terminal to its echo on the screen.
add_executable(key_latency ${CMAKE_CURRENT_SOURCE_DIR}/key_latency.cpp)
target_link_libraries(key_latency PRIVATE util)
target_include_directories(key_latency PRIVATE ${CMAKE_SOURCE_DIR}/tests)
