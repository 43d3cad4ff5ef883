# wlback_time: WLBACK of a 591 MB journal beside cp, wall time and peak memory.
add_executable(wlback_time ${CMAKE_CURRENT_SOURCE_DIR}/wlback_time.cpp)
target_include_directories(wlback_time PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(wlback_time PRIVATE wl_data wl_journal)
