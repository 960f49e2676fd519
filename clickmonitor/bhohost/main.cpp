// bhohost: a stand-in browser. It loads the helper objects registered for the browser into one
// simulated window and tells, for each navigation, whether they cancelled it. It also registers
// and unregisters a helper object library, as an installer does.

#include "clickmonitor/bhohost/browserwindow.h"
#include "clickmonitor/bhohost/serverlibrary.h"
#include "platform/comlite/inprocserver.h"
#include "platform/registry/registry.h"
#include "shared/clickmonitorswitch.h"
#include "shared/errorlog.h"

#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr int ExitUsage = 1;
constexpr int ExitFailed = 2;

int fail(const std::string& why)
{
    std::cerr << "bhohost: " << why << '\n';
    return ExitFailed;
}

int usage()
{
    std::cerr << "usage: bhohost --register LIBRARY\n"
                 "       bhohost --unregister LIBRARY\n"
                 "       bhohost [URL...]   (without URLs, one URL a line from standard input)\n";
    return ExitUsage;
}

int registration(const std::string& option, const char* argument)
{
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(argument, error);
    std::string why;
    const auto library = error ? nullptr : ServerLibrary::load(file, why);
    if (!library)
        return fail(error ? error.message() : why);
    const bool registering = option == "--register";
    const comlite::HRESULT result = registering ? library->registerServer() : library->unregisterServer();
    if (comlite::failed(result))
        return fail(std::string(registering ? "registering " : "unregistering ") + file.string() + " failed");
    // The browser's switch follows the download manager's click-monitor box from the first start,
    // as the box sets it; an unregistered monitor is switched off.
    const bool switchOn = registering && StoredClickCapture();
    if (!IECapClicks(switchOn))
        return fail(std::string("the click monitor could not be switched ") + (switchOn ? "on" : "off"));
    std::cout << (registering ? "Registered " : "Unregistered ") << file.string() << '\n';
    return 0;
}

void report(BrowserWindow& window, const std::string& url)
{
    std::cout << (window.navigate(url) ? "cancel" : "navigate") << std::endl;
}

int browse(int argc, char** argv)
{
    std::string why;
    const auto window = BrowserWindow::open(why);
    if (!window)
        return fail(why);
    if (window->hostsNothing())
        std::cerr << "bhohost: no helper objects are switched on (HKEY_LOCAL_MACHINE\\"
                  << comlite::BrowserHelperObjectsKey << " holds none), so every URL is navigated\n";
    if (argc > 1) {
        for (int i = 1; i < argc; ++i)
            report(*window, argv[i]);
    } else {
        for (std::string line; std::getline(std::cin, line);) {
            if (line.ends_with('\r'))
                line.pop_back();
            report(*window, line);
        }
    }
    if (!window->close(why))
        return fail(why);
    return 0;
}

// Told on standard error, as this program tells everything, and written to the error log.
void reportDamagedFile(const platform::DamagedFile& damaged)
{
    std::cerr << "bhohost: " << damaged.file.string() << " could not be read whole; it was kept as "
              << damaged.keptAs.string() << '\n';
    logDamagedFile(damaged);
}

} // namespace

int main(int argc, char** argv)
{
    platform::setDamagedFileReport(reportDamagedFile);
    platform::setAsideDamagedHives();
    if (argc >= 2 && (std::strcmp(argv[1], "--register") == 0 || std::strcmp(argv[1], "--unregister") == 0))
        return argc == 3 ? registration(argv[1], argv[2]) : usage();
    if (argc >= 2 && std::strncmp(argv[1], "--", 2) == 0)
        return usage();
    return browse(argc, argv);
}
