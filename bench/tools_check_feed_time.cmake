# check_feed_time: wall time from Ctrl-Enter to the check in TILLBOX.REG, fast and real-time.
add_executable(check_feed_time ${CMAKE_CURRENT_SOURCE_DIR}/check_feed_time.cpp)
target_link_libraries(check_feed_time PRIVATE util)
target_include_directories(check_feed_time PRIVATE ${CMAKE_SOURCE_DIR}/tests)
