// The script's printer devices.
#include "scripted_printers.h"

#include <cerrno>
#include <cstdio>

#include "core/errors.h"
#include "core/sys/port_device.h"

namespace vornel::replay {

namespace {

// The text of one document, appended to the printer file (created at the first document) and
// followed by the line "--- end of document ---".
class PrinterFile : public vornel::PrintOutput {
public:
    // An empty path leaves m_file null, and write and close then do nothing, so the document is
    // accepted and dropped.
    explicit PrinterFile(const std::string& path)
    {
        if (!path.empty()) {
            m_file = std::fopen(path.c_str(), "ab");
            if (!m_file)
                throw vornel::FileError(errno);
        }
    }
    ~PrinterFile() override
    {
        // Reached with an open file only when the document was dropped without close; the file
        // then gets no end line.
        if (m_file)
            std::fclose(m_file);
    }
    void setFont(std::string_view, int) override {}
    void write(std::string_view bytes) override
    {
        if (m_file && std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size())
            throw vornel::FileError(errno);
    }
    void close() override
    {
        if (!m_file)
            return;
        std::fputs("--- end of document ---\n", m_file);
        // Buffered bytes may reach the disk only in fclose, so its result is checked as well.
        // m_file is cleared before the throw, or the destructor would close the same file a second
        // time.
        int rc = std::fclose(m_file);
        m_file = nullptr;
        if (rc != 0)
            throw vornel::FileError(errno);
    }

private:
    std::FILE* m_file = nullptr;
};

} // namespace

std::unique_ptr<vornel::PrintOutput> ScriptedPrinters::startSystemPrinterDocument()
{
    // The path is used as the document starts, so a later setPrinterFile affects only the
    // documents after it.
    return std::make_unique<PrinterFile>(m_printerPath);
}

std::unique_ptr<vornel::PrintOutput> ScriptedPrinters::openPort(int port)
{
    // find, unlike operator[], does not add an empty entry for a port that was never set.
    auto it = m_ports.find(port);
    if (it == m_ports.end())
        throw vornel::FileError(ENOENT);
    return vornel::sys::openPortDevice(it->second, vornel::sys::PortOpening::CreatedFile);
}

} // namespace vornel::replay
