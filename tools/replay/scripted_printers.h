// The printer devices of a script: "port lpt1 PATH" makes the port the file PATH, "printer PATH"
// appends every document for the system printer to PATH. The core alone and the real window
// print through the same devices, so that a script's files come out the same both ways.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/platform.h"

namespace vornel::replay {

class ScriptedPrinters : public vornel::Printers {
public:
    // port is 1 or 2.
    void setPort(int port, const std::string& path) { m_ports[port] = path; }
    void setPrinterFile(const std::string& path) { m_printerPath = path; }

    // A document whose text goes to the printer file, or nowhere without one.
    std::unique_ptr<vornel::PrintOutput> startSystemPrinterDocument() override;
    // A port with no file fails as a missing device does ("File not found").
    std::unique_ptr<vornel::PrintOutput> openPort(int port) override;

private:
    std::map<int, std::string> m_ports;
    std::string m_printerPath;
};

} // namespace vornel::replay
