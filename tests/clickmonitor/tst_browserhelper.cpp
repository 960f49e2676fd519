/*
 * Loads the click-monitor in-process server into the test process and drives it directly. The
 * tests cover what registration writes and removes, the class factory and unload rules, how the
 * helper takes and drops a site, and the navigation decision from the capture switch through the
 * type and server lists to the receiver window. Navigations run in a BrowserWindow on another
 * thread, while a TestReceiver published on the test thread records each URL handed over.
 * initTestCase loads the library once, and init registers it, switches capture on and removes the
 * monitor's own values before each test. cleanupTestCase checks that the library can be unloaded,
 * which needs every object and lock the tests made to be released.
 */
#include "clickmonitor/bhohost/browserwindow.h"
#include "clickmonitor/bhohost/serverlibrary.h"
#include "clickmonitor/bhohost/simulatedbrowser.h"
#include "clickmonitor/cbrowserhelperinterface.h"
#include "clickmonitor/monitorsettings.h"
#include "platform/comlite/classfactory.h"
#include "platform/comlite/objectwithsite.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "platform/textfile/atomicfile.h"
#include "shared/clickmonitorcontract.h"
#include "shared/clickmonitorswitch.h"
#include "shared/cregister.h"
#include "shared/storedsettings.h"
#include "tests/clickmonitor/testreceiver.h"
#include "tests/support/offthread.h"
#include "tests/support/testenvironment.h"

using namespace comlite;

namespace {

// Parsed once and used for every class object request.
const CLSID clickMonitor = guid(ClickMonitorClassId);

std::filesystem::path libraryFile()
{
    return platform::programDir() / "libMirrowen.so";
}

std::filesystem::path hiveFile()
{
    return platform::registryDir() / "LocalMachine.hive";
}

std::string hiveBytes()
{
    std::error_code error;
    return platform::readFile(hiveFile(), error).value_or("<none>");
}

// Stores a value of the click monitor's folder; nullopt removes it.
void setMonitorValue(const std::string& name, const std::optional<QString>& text)
{
    CRegister registry;
    // A failing QVERIFY here returns only from this helper; the failure is still recorded against
    // the calling test.
    if (text)
        QVERIFY(registry.REGSaveSetting(HKEY_LOCAL_MACHINE, MonitorKey, name, text->toStdString()));
    else
        registry.REGDeleteSetting(HKEY_LOCAL_MACHINE, MonitorKey, name);
}

// A browser window with the registered helpers, navigated once on a thread of its own (the
// receiver answers on this one): whether the navigation was cancelled.
std::optional<bool> navigate(const QString& url)
{
    // The lambda captures a std::string built here, so no QString is shared with the other thread.
    // The result is nullopt when the thread call, the window's opening or its closing fails, and
    // value_or flattens the two optional layers into one.
    return callOffThread([url = url.toStdString()] {
        std::string why;
        const auto window = BrowserWindow::open(why);
        if (!window)
            return std::optional<bool>();
        const bool cancelled = window->navigate(url);
        return window->close(why) ? std::optional(cancelled) : std::nullopt;
    }).value_or(std::nullopt);
}

// A site that is no browser.
class PlainSite final : public IUnknown {
public:
    // Only IUnknown is offered; any other interface, the browser's included, is refused with the
    // out pointer cleared.
    HRESULT QueryInterface(const IID& riid, void** ppv) override
    {
        if (riid != IUnknown::iid) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = this;
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++references; }
    // Release never deletes because the site lives on the stack, and references lets a test check
    // that nothing kept a reference.
    std::uint32_t Release() override { return --references; }
    std::uint32_t references = 1;
};

} // namespace

class TestBrowserHelper : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void registerThenUnregisterLeavesTheHiveAsItWas_data();
    void registerThenUnregisterLeavesTheHiveAsItWas();
    void libraryStaysWhileAnObjectOrLockLives();
    void siteHandling();
    void captureSwitch_data();
    void captureSwitch();
    void decisionChain_data();
    void decisionChain();
    void withoutReceiverTheBrowserNavigates();
    void receiverGoneMidCallLeavesTheNavigation();
    void receiverTitleIsReadTo255Characters_data();
    void receiverTitleIsReadTo255Characters();
    void listChecksOnTheMonitorsOwnKey_data();
    void listChecksOnTheMonitorsOwnKey();

private:
    ComPtr<_CBrowserHelper> newHelper();

    // Owned for the whole run; every test gets its objects from this one loaded library.
    std::unique_ptr<ServerLibrary> library_;
};

void TestBrowserHelper::initTestCase()
{
    std::string why;
    library_ = ServerLibrary::load(libraryFile(), why);
    QVERIFY2(library_, why.c_str());
}

void TestBrowserHelper::init()
{
    // Installed and switched on, with the monitor's own folder empty: its defaults apply.
    QCOMPARE(library_->registerServer(), S_OK);
    // Registration is repeated before every test because some tests unregister.
    QVERIFY(IECapClicks(true));
    for (const char* name : {"ClickCapture", "MonitorTypes", "MonitorServer"})
        setMonitorValue(name, std::nullopt);
}

void TestBrowserHelper::cleanupTestCase()
{
    // True only when no object, class factory or lock from the tests remains.
    QVERIFY(library_->unloadIfUnused());
}

ComPtr<_CBrowserHelper> TestBrowserHelper::newHelper()
{
    ComPtr<IClassFactory> factory;
    ComPtr<_CBrowserHelper> helper;
    // Returns a null pointer when either step fails. The factory is released on return, so it
    // keeps no hold on the library.
    if (succeeded(library_->getClassObject(clickMonitor, IClassFactory::iid, factory.putVoid())))
        factory->CreateInstance(nullptr, _CBrowserHelper::iid, helper.putVoid());
    return helper;
}

void TestBrowserHelper::registerThenUnregisterLeavesTheHiveAsItWas_data()
{
    QTest::addColumn<bool>("withOtherClasses");
    QTest::newRow("only the suite's settings") << false;
    QTest::newRow("other classes registered") << true;
}

void TestBrowserHelper::registerThenUnregisterLeavesTheHiveAsItWas()
{
    QFETCH(bool, withOtherClasses);
    // Starts from an unregistered, switched-off server with no hive file, then stores one setting
    // and optionally other classes' entries, so the snapshot holds only what must survive.
    QCOMPARE(library_->unregisterServer(), S_OK);
    QVERIFY(IECapClicks(false));
    std::filesystem::remove(hiveFile());
    platform::Registry registry(platform::RegistryRoot::LocalMachine);
    QVERIFY(storeSetting("Timeout", "60"));
    if (withOtherClasses) {
        QVERIFY(registry.setValue("Software\\Classes\\CLSID\\{00000000-0000-0000-0000-000000000001}\\InprocServer32",
                                  "", "/usr/lib/other.so"));
        QVERIFY(registry.setValue("Software\\Classes\\TypeLib\\{00000000-0000-0000-0000-000000000002}", "", "Other"));
    }
    const std::string before = hiveBytes();

    QCOMPARE(library_->registerServer(), S_OK);
    const std::string inproc = "Software\\Classes\\CLSID\\{7C3E9B21-5A4F-4E86-9D17-2B6F0C84A5E3}\\InprocServer32";
    // The server entry holds the library's canonical path, with the apartment threading model.
    QCOMPARE(registry.value(inproc, ""), std::optional(std::filesystem::canonical(libraryFile()).string()));
    QCOMPARE(registry.value(inproc, "ThreadingModel"), std::optional<std::string>("Apartment"));
    QCOMPARE(registry.value("Software\\Classes\\Yalt_IE_BHO.CBrowserHelper\\CLSID", ""),
             std::optional<std::string>("{7C3E9B21-5A4F-4E86-9D17-2B6F0C84A5E3}"));
    QCOMPARE(registry.value("Software\\Classes\\TypeLib\\{7C3E9B20-5A4F-4E86-9D17-2B6F0C84A5E3}\\2.4", ""),
             std::optional<std::string>("Yalt_IE_BHO"));
    // Registering a second time also succeeds.
    QCOMPARE(library_->registerServer(), S_OK);

    QCOMPARE(library_->unregisterServer(), S_OK);
    // Unregistering restores the hive byte for byte, other classes' entries included.
    QCOMPARE(hiveBytes(), before);
    // Unregistering what is not registered changes nothing.
    QCOMPARE(library_->unregisterServer(), S_OK);
    QCOMPARE(hiveBytes(), before);
}

void TestBrowserHelper::libraryStaysWhileAnObjectOrLockLives()
{
    QCOMPARE(library_->canUnloadNow(), S_OK);
    ComPtr<IClassFactory> factory;
    // The out pointer is preset to a non-null value so that the check below can see it cleared on
    // failure.
    void* none = reinterpret_cast<void*>(1);
    QCOMPARE(library_->getClassObject(guid("{00000000-0000-0000-0000-000000000001}"), IClassFactory::iid, &none),
             CLASS_E_CLASSNOTAVAILABLE);
    QCOMPARE(none, nullptr);
    QCOMPARE(library_->getClassObject(clickMonitor, IClassFactory::iid, factory.putVoid()), S_OK);
    // A class factory held by the test keeps the library in use.
    QCOMPARE(library_->canUnloadNow(), S_FALSE);

    ComPtr<IObjectWithSite> object;
    PlainSite outer;
    // Passing an outer object asks for aggregation, which the factory refuses.
    QCOMPARE(factory->CreateInstance(&outer, IObjectWithSite::iid, object.putVoid()), CLASS_E_NOAGGREGATION);
    QCOMPARE(factory->CreateInstance(nullptr, IObjectWithSite::iid, object.putVoid()), S_OK);
    QCOMPARE(factory->LockServer(true), S_OK);
    factory.reset();
    QCOMPARE(library_->canUnloadNow(), S_FALSE);
    object.reset();
    QCOMPARE(library_->canUnloadNow(), S_FALSE); // the lock

    QCOMPARE(library_->getClassObject(clickMonitor, IClassFactory::iid, factory.putVoid()), S_OK);
    QCOMPARE(factory->LockServer(false), S_OK);
    QCOMPARE(factory->LockServer(false), S_OK); // one too many is ignored
    // With the lock count back at zero, the held factory alone still keeps the library in use
    // until it is released.
    QCOMPARE(library_->canUnloadNow(), S_FALSE);
    factory.reset();
    QCOMPARE(library_->canUnloadNow(), S_OK);
}

void TestBrowserHelper::siteHandling()
{
    const ComPtr<_CBrowserHelper> helper = newHelper();
    QVERIFY(helper);
    const auto withSite = helper.as<IObjectWithSite>();
    QVERIFY(withSite);
    // The helper offers IObjectWithSite but not the class factory interface.
    QCOMPARE(helper.as<IClassFactory>().get(), nullptr);

    void* site = reinterpret_cast<void*>(1);
    // Without a site, GetSite fails and clears its out pointer; a null out pointer gives
    // E_POINTER.
    QCOMPARE(withSite->GetSite(IUnknown::iid, &site), E_FAIL);
    QCOMPARE(site, nullptr);
    QCOMPARE(withSite->GetSite(IUnknown::iid, nullptr), E_POINTER);

    const auto browser = SimulatedBrowser::create();
    QCOMPARE(withSite->SetSite(static_cast<IWebBrowser2*>(browser.get())), S_OK);
    // Taking a browser site connects exactly one event sink to it.
    QCOMPARE(browser->connectedSinks(), std::size_t(1));
    ComPtr<IWebBrowser2> got;
    QCOMPARE(withSite->GetSite(IWebBrowser2::iid, got.putVoid()), S_OK);
    QCOMPARE(got.get(), static_cast<IWebBrowser2*>(browser.get()));
    // Asking for an interface the site lacks gives E_NOINTERFACE and a cleared pointer.
    QCOMPARE(withSite->GetSite(IClassFactory::iid, got.putVoid()), E_NOINTERFACE);
    QCOMPARE(got.get(), nullptr);

    // A new site replaces the old one, whose events it stops hearing.
    const auto other = SimulatedBrowser::create();
    QCOMPARE(withSite->SetSite(static_cast<IWebBrowser2*>(other.get())), S_OK);
    QCOMPARE(browser->connectedSinks(), std::size_t(0));
    QCOMPARE(other->connectedSinks(), std::size_t(1));

    // A site that is no browser is refused with nothing left connected.
    PlainSite plain;
    // The refusal also disconnects the previous site, and PlainSite's count back at 1 shows that
    // no reference was kept.
    QVERIFY(failed(withSite->SetSite(&plain)));
    QCOMPARE(other->connectedSinks(), std::size_t(0));
    QCOMPARE(plain.references, 1u);
    QCOMPARE(withSite->GetSite(IUnknown::iid, &site), E_FAIL);

    QCOMPARE(withSite->SetSite(static_cast<IWebBrowser2*>(browser.get())), S_OK);
    // Setting a null site disconnects the browser and leaves no site.
    QCOMPARE(withSite->SetSite(nullptr), S_OK);
    QCOMPARE(browser->connectedSinks(), std::size_t(0));
    QCOMPARE(withSite->GetSite(IUnknown::iid, &site), E_FAIL);
}

void TestBrowserHelper::captureSwitch_data()
{
    QTest::addColumn<std::optional<QString>>("clickCapture");
    QTest::addColumn<bool>("captured");
    // Only values that read as zero switch capture off, "0.0" and blanks around "0" included. A
    // missing, empty or non-numeric value, or a number followed by text, leaves capture on.
    QTest::newRow("missing") << std::optional<QString>() << true;
    QTest::newRow("1") << std::optional<QString>("1") << true;
    QTest::newRow("2") << std::optional<QString>("2") << true;
    QTest::newRow("-1") << std::optional<QString>("-1") << true;
    QTest::newRow("0") << std::optional<QString>("0") << false;
    QTest::newRow("0.0") << std::optional<QString>("0.0") << false;
    QTest::newRow("blanks around 0") << std::optional<QString>(" 0 ") << false;
    QTest::newRow("empty") << std::optional<QString>("") << true;
    QTest::newRow("not a number") << std::optional<QString>("off") << true;
    QTest::newRow("number and more") << std::optional<QString>("0x") << true;
}

void TestBrowserHelper::captureSwitch()
{
    QFETCH(std::optional<QString>, clickCapture);
    QFETCH(bool, captured);
    setMonitorValue("ClickCapture", clickCapture);
    TestReceiver receiver;
    QVERIFY(receiver.published);
    // Every value lets the object take its site (the browser would drop it otherwise).
    QCOMPARE(navigate("http://127.0.0.1/a.zip"), std::optional(captured));
    // A captured navigation is cancelled and gives the receiver exactly one URL.
    QCOMPARE(receiver.received.size(), captured ? 1 : 0);
}

void TestBrowserHelper::decisionChain_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<std::optional<QString>>("types");
    QTest::addColumn<std::optional<QString>>("servers");
    QTest::addColumn<bool>("captured");
    // Rows that pass this absent value run against the monitor's defaults.
    const std::optional<QString> shipped;
    QTest::newRow("monitored") << "http://127.0.0.1/pub/a.zip" << shipped << shipped << true;
    QTest::newRow("capitals, handed over as written") << "HTTP://Host.Example/PKG.ZIP" << shipped << shipped << true;
    QTest::newRow("ftp") << "ftp://user@host/pub/a.tar.gz" << shipped << shipped << true;
    QTest::newRow("UTF-8 name") << "http://h/ä€😀 x.zip" << shipped << shipped << true;
    QTest::newRow("wildcard type") << "http://h/a.r01" << shipped << shipped << true;
    QTest::newRow("other scheme") << "https://h/a.zip" << shipped << shipped << false;
    QTest::newRow("no scheme") << "h/a.zip" << shipped << shipped << false;
    // An error page is not captured, even though it holds an http URL.
    QTest::newRow("error page") << "res://ieframe.dll/navcancl.htm#http://h/a.zip" << shipped << shipped << false;
    QTest::newRow("bare http") << "http://" << shipped << shipped << false;
    QTest::newRow("bare ftp") << "FTP://" << shipped << shipped << false;
    QTest::newRow("server only") << "http://h" << shipped << shipped << false;
    QTest::newRow("folder") << "http://h/dir/" << shipped << shipped << false;
    QTest::newRow("no extension") << "http://h/readme" << shipped << shipped << false;
    // The query becomes part of the extension, which then matches no type.
    QTest::newRow("query in extension") << "http://h/a.zip?id=1" << shipped << shipped << false;
    QTest::newRow("unmonitored type") << "http://h/doc.pdf" << shipped << shipped << false;
    QTest::newRow("excluded server") << "http://update.os.example.com/a.exe" << shipped << shipped << false;
    QTest::newRow("excluded by pattern") << "http://dl.softshop.example.com/a.zip" << shipped << shipped << false;
    // In lists without blanks around their entries, both the first and the last entry match.
    const std::optional<QString> bareTypes(".zip;.exe");
    QTest::newRow("bare ; types, first") << "http://h/a.zip" << bareTypes << shipped << true;
    QTest::newRow("bare ; types, last") << "http://h/b.EXE" << bareTypes << shipped << true;
    QTest::newRow("bare ; types, other") << "http://h/c.mp3" << bareTypes << shipped << false;
    const std::optional<QString> bareServers("a.example;b.example");
    QTest::newRow("bare ; servers, first") << "http://a.example/a.zip" << shipped << bareServers << false;
    QTest::newRow("bare ; servers, last") << "http://b.example/a.zip" << shipped << bareServers << false;
    QTest::newRow("bare ; servers, other") << "http://c.example/a.zip" << shipped << bareServers << true;
}

void TestBrowserHelper::decisionChain()
{
    QFETCH(QString, url);
    QFETCH(std::optional<QString>, types);
    QFETCH(std::optional<QString>, servers);
    QFETCH(bool, captured);
    setMonitorValue("MonitorTypes", types);
    setMonitorValue("MonitorServer", servers);
    TestReceiver receiver;
    QVERIFY(receiver.published);
    QCOMPARE(navigate(url), std::optional(captured));
    // A captured URL reaches the receiver unchanged; otherwise nothing is sent.
    QCOMPARE(receiver.received, captured ? QStringList({url}) : QStringList());
}

void TestBrowserHelper::withoutReceiverTheBrowserNavigates()
{
    // With no receiver window, the navigation goes ahead.
    QCOMPARE(navigate("http://127.0.0.1/a.zip"), std::optional(false));
    // A window of that title without a text box to take the URL takes nothing.
    QWidget bare;
    bare.setWindowTitle(QString::fromLatin1(ReceiverWindowTitle));
    platform::winbus::WindowServer server;
    QVERIFY(server.publish(bare));
    // A published window with the right title but no text box also leaves the navigation alone.
    QCOMPARE(navigate("http://127.0.0.1/a.zip"), std::optional(false));
}

void TestBrowserHelper::receiverGoneMidCallLeavesTheNavigation()
{
    QWidget window;
    window.setWindowTitle(QString::fromLatin1(ReceiverWindowTitle));
    auto* box = new QLineEdit(&window);
    platform::winbus::WindowServer server;
    QStringList received;
    connect(box, &QLineEdit::textChanged, this, [&](const QString& text) {
        received << text;
        // The receiver unpublishes itself as soon as text arrives.
        server.unpublish(window);
    });
    QVERIFY(server.publish(window));
    // The URL arrives once, yet the navigation is not cancelled.
    QCOMPARE(navigate("http://127.0.0.1/a.zip"), std::optional(false));
    QCOMPARE(received, QStringList({"http://127.0.0.1/a.zip"}));
}

void TestBrowserHelper::receiverTitleIsReadTo255Characters_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("found");
    // The prefix length places the end of the title marker at character 255 or at character 256.
    QTest::newRow("marker ends at 255") << 255 - int(ReceiverWindowTitle.size()) << true;
    QTest::newRow("marker ends at 256") << 256 - int(ReceiverWindowTitle.size()) << false;
}

void TestBrowserHelper::receiverTitleIsReadTo255Characters()
{
    QFETCH(int, before);
    QFETCH(bool, found);
    // Characters, not bytes: each "é" is two bytes.
    TestReceiver receiver(QString(before, u'é') + QString::fromLatin1(ReceiverWindowTitle) + " and more");
    QVERIFY(receiver.published);
    const ComPtr<_CBrowserHelper> helper = newHelper();
    QVERIFY(helper);
    // FindWin runs on another thread while the receiver answers on this one. When the window is
    // found, it returns a positive handle and also hands the URL over.
    const auto handle = callOffThread([helper] { return helper->FindWin("http://h/a.zip"); });
    QVERIFY(handle);
    QCOMPARE(*handle > 0, found);
    QCOMPARE(receiver.received.size(), found ? 1 : 0);
}

void TestBrowserHelper::listChecksOnTheMonitorsOwnKey_data()
{
    QTest::addColumn<std::optional<QString>>("servers");
    QTest::addColumn<std::optional<QString>>("types");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("serverPermitted");
    QTest::addColumn<bool>("extPermitted");
    const std::optional<QString> shipped;
    // The lists have blanks around entries, a "*" server pattern, capital-letter types, a "?" type
    // and a trailing ";".
    const std::optional<QString> servers("a.example ; *b.example");
    const std::optional<QString> types(".ZIP; .EXE; .R0?;");
    QTest::newRow("exact server") << servers << types << "http://a.example/a.zip" << false << true;
    QTest::newRow("exact server, capitals") << servers << types << "http://A.EXAMPLE/a.Exe" << false << true;
    QTest::newRow("pattern server") << servers << types << "http://x.b.example/a.r01" << false << true;
    // "b.examples" contains "b.example", so the pattern excludes it. ".r0" contains ".r0", the "?"
    // having become a blank that was trimmed.
    QTest::newRow("pattern inside a name") << servers << types << "http://b.examples/a.r0" << false << true;
    QTest::newRow("longer name") << servers << types << "http://xa.example/a.pdf" << true << false;
    // ".zip2" is not ".zip", and no "?" entry is contained in it.
    QTest::newRow("type with more") << servers << types << "http://h/a.zip2" << true << false;
    // The ftp login is dropped, leaving the server "h".
    QTest::newRow("ftp login is no server") << servers << types << "ftp://a.example@h/a.zip" << true << true;
    QTest::newRow("shipped lists") << shipped << shipped << "http://update.os.example.com/a.mp3" << false << true;
    // Empty values act like removed ones.
    QTest::newRow("empty values are missing ones") << std::optional<QString>("") << std::optional<QString>("")
                                                   << "http://h/a.pdf" << true << false;
}

void TestBrowserHelper::listChecksOnTheMonitorsOwnKey()
{
    QFETCH(std::optional<QString>, servers);
    QFETCH(std::optional<QString>, types);
    QFETCH(QString, url);
    QFETCH(bool, serverPermitted);
    QFETCH(bool, extPermitted);
    setMonitorValue("MonitorServer", servers);
    setMonitorValue("MonitorTypes", types);
    // The download manager's own lists play no part.
    QVERIFY(storeSetting("MonitorServer", "h"));
    const ComPtr<_CBrowserHelper> helper = newHelper();
    QVERIFY(helper);
    // "h" is in the download manager's own server list, yet rows whose server is "h" stay
    // permitted.
    QCOMPARE(helper->IsServerPermitted(url.toStdString()), serverPermitted);
    QCOMPARE(helper->IsExtPermitted(url.toStdString()), extPermitted);
    // The name routines are the intake's.
    QCOMPARE(helper->GetFileName("ftp://u@host/pub/a.tar.gz"), std::string("a.tar.gz"));
    // The http form keeps the user and the port in the server name.
    QCOMPARE(helper->GetServerName("http://user@host:8080/a.zip"), std::string("user@host:8080"));
    QVERIFY(helper->IsValidExt("zip") && !helper->IsValidExt("zip?x=1"));
}

QUENMAR_TEST_MAIN(TestBrowserHelper)
#include "tst_browserhelper.moc"
