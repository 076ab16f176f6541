// Fuzzes what the simulator reads from clients: command lines (also unescaped from a tunnel
// query) and HTTP request heads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/ClientCommand.h"
#include "sim/HttpRequest.h"
#include "sim/Net.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (const std::string& line : sim::SplitCommandLines(sim::UnescapeQuery(input))) {
        const sim::ClientCommand command = sim::ParseClientCommand(line);
        (void)command;
    }
    sim::net::LineReader reader(64);
    reader.Append(input.data(), input.size());
    std::string line;
    while (reader.Next(line)) {
    }
    sim::HttpRequest request;
    if (sim::ParseHttpRequest(input, request)) {
        (void)sim::QueryValue(request.query, "t");
        (void)sim::UrlDecode(request.query);
    }
    return 0;
}
