// Inside the engine: the data readers hand each chunk of a file's data to the writer.
#pragma once

#include <cstdint>

// Answers false to stop the reading.
typedef bool (*DataChunkCallback)(const void* data, uint32_t length, void* context);
