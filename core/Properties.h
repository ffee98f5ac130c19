/*
 * Holds every launch setting as plain strings, flags, a list of Java system properties, a list of
 * command-line arguments and a set of memory figures, for the loaders to fill and the launch to
 * read. The trivial setters store their argument as given, while the rest are declared here and
 * defined elsewhere. Getters hand out non-const references to the stored strings and vectors, so a
 * caller may edit a setting in place; such a reference is valid only while this object lives. The
 * chosen runtime is kept as a raw pointer, stored once the configuration loader has run its
 * runtime lookup.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

// Only pointers to JVMInfo are held, so a declaration is enough here.
class JVMInfo;
// Needed only for the reference parameter of the entry form of addCommandLineArgument.
class PropertyFileEntry;

// The launch configuration model: filled from the command line and the
// configuration file at start-up, then copied once for the launch.
//
// Both launchers share this layout. Only the windowed launcher reads or writes the
// two loader settings; the console launcher's dispatch never sets them and its
// toString leaves them out.
class Properties {
public:
    // Text constants defined elsewhere, in plain, PREFER_ and REQUIRE_ forms for the Java bundle
    // and, below, for the bin JVM folder.
    static const std::string JRE_JAVA_BUNDLE;
    static const std::string SDK_JAVA_BUNDLE;
    static const std::string PREFER_JRE_JAVA_BUNDLE;
    static const std::string PREFER_SDK_JAVA_BUNDLE;
    static const std::string REQUIRE_JRE_JAVA_BUNDLE;
    static const std::string REQUIRE_SDK_JAVA_BUNDLE;
    static const std::string CLIENT_BIN_JVM_DIR;
    static const std::string SERVER_BIN_JVM_DIR;
    static const std::string PREFER_CLIENT_BIN_JVM_DIR;
    static const std::string PREFER_SERVER_BIN_JVM_DIR;
    static const std::string REQUIRE_CLIENT_BIN_JVM_DIR;
    static const std::string REQUIRE_SERVER_BIN_JVM_DIR;

    Properties();
    // A user-declared copy constructor sits beside a defaulted assignment; the defaulted
    // assignment copies member by member, so after it both objects point at the same JVMInfo.
    Properties(const Properties& other);
    Properties& operator=(const Properties& other) = default;
    // Virtual so that deleting through a base pointer runs the derived destructor.
    virtual ~Properties();

    // One-line dump for the debug file; each launcher has its own form.
    std::string toString();
    void loadProperties();
    void evaluateMemorySettings();

    void setFullPathAndNameOfExe(const std::string& path);
    // Returns the stored string itself, so edits by the caller change the model.
    std::string& getFullPathAndNameOfExe() { return m_fullPathAndNameOfExe; }
    void setSelfHomePath(const std::string& exePath);
    std::string& getSelfHomePath() { return m_selfHomePath; }

    void setMainClass(const std::string& value) { m_mainClass = value; }
    // Turns the stored main class into its slash form in place and returns it.
    std::string& getMainClass();

    // Both path settings are stored only when the path is present, in absolute form.
    void setCustomJvmPath(const std::string& path);
    std::string& getCustomJvmPath() { return m_customJvmPath; }
    void setCustomJavaHomePath(const std::string& path);
    std::string& getCustomJavaHomePath() { return m_customJavaHomePath; }
    void setCustomBinJvmDir(const std::string& value);
    std::string& getCustomBinJvmDir() { return m_customBinJvmDir; }
    void setCustomJavaBundle(const std::string& value);
    std::string& getCustomJavaBundle() { return m_customJavaBundle; }
    bool isCustomJavaBundlePreferred() const;
    bool isCustomJavaBundleRequired() const;
    bool isCustomBinJvmDirRequired() const;

    void setCustomErrorDefaultText(const std::string& text);
    std::string& getCustomErrorDefaultText() { return m_customErrorDefaultText; }
    void setShowErrorDetail(bool show);
    bool getShowErrorDetail() const { return m_showErrorDetail; }

    void setJVMDLL(const std::string& value) { m_jvmDll = value; }
    std::string& getJVMDLL() { return m_jvmDll; }

    bool isJavaSystemProperty(const std::string& line) const;
    // Receives a whole resolved configuration line once isJavaSystemProperty has accepted it; the
    // configuration dispatch checks first and only then adds.
    void addJavaSystemProperty(const std::string& option);
    // Fed by the process-id key of the configuration file with its trimmed value.
    void setSystemPropertyProcessId(const std::string& value);
    bool isClasspathSystemProperty(const std::string& option) const;
    bool isLibrarypathSystemProperty(const std::string& option) const;
    // Returned by reference, so callers read or append to the live vector.
    std::vector<std::string>& getJavaSystemProperties() { return m_javaSystemProperties; }

    void addCommandLineArgument(const std::string& text, unsigned int slot);
    // Entry form: the dispatch table first writes the trimmed value into the entry, then passes
    // the entry, so it carries the value together with its row number.
    void addCommandLineArgument(PropertyFileEntry& entry);
    // The command-line words, empty ones included, then the non-empty configured
    // values, in slot order.
    std::unique_ptr<std::vector<std::string>> getCommandLineArguments() const;
    // A plain count, stored and returned as given.
    void setNumberOfInitialCommandLineArgs(int count) { m_numberOfInitialCommandLineArgs = count; }
    int getNumberOfInitialCommandLineArgs() const { return m_numberOfInitialCommandLineArgs; }

    // Version bounds are stored as given; the comparison methods below interpret them.
    void setMinJavaVersion(const std::string& value) { m_minJavaVersion = value; }
    std::string& getMinJavaVersion() { return m_minJavaVersion; }
    void setMaxJavaVersion(const std::string& value) { m_maxJavaVersion = value; }
    std::string& getMaxJavaVersion() { return m_maxJavaVersion; }
    // Compare in the comparable form of JVMInfo; an empty bound admits every version.
    bool isVersionLessThanEqualMax(const std::string& candidate);
    bool isVersionGreaterThanEqualMin(const std::string& candidate);

    void setTrapConsoleCtrl(const std::string& value) { m_trapConsoleCtrl = value; }
    bool getTrapConsoleCtrl() const;

    void addJarsToClasspath(std::string& dir, bool recursive);
    std::string& getJarsInClasspath() { return m_jarsInClasspath; }
    void addToLibraryPath(std::string& dir, bool recursive);
    std::string& getLibraryPath() { return m_libraryPath; }

    // Set by the configuration loader right after its fourth pass, from the chooser's
    // embedded-runtime lookup; until then the pointer is null.
    void setBestJvmInfo(JVMInfo* info) { m_bestJvmInfo = info; }
    JVMInfo* getBestJvmInfo() const { return m_bestJvmInfo; }

    // Out of line, unlike the database setter beside it; the configuration file reaches both only
    // when the dispatch includes loader settings.
    void setHelmgateLoaderPath(const std::string& value);
    std::string& getHelmgateLoaderPath() { return m_helmgateLoaderPath; }
    void setHelmgateLoaderDb(const std::string& value) { m_helmgateLoaderDb = value; }
    std::string& getHelmgateLoaderDb() { return m_helmgateLoaderDb; }

    void setDebugFile(const std::string& value);
    std::string& getDebugFile() { return m_debugFile; }
    void setWorkingDir(const std::string& value) { m_workingDir = value; }
    std::string& getWorkingDir() { return m_workingDir; }
    void setCallerDir(const std::string& value) { m_callerDir = value; }
    std::string& getCallerDir() { return m_callerDir; }
    // Taken from the executable's folder when relative.
    void setSplash(const std::string& value);
    std::string& getSplash() { return m_splash; }

    std::string& getExeBitness() { return m_exeBitness; }
    std::string& getOperatingSystemBitness() { return m_operatingSystemBitness; }

    void setServiceName(const std::string& value) { m_serviceName = value; }
    std::string& getServiceName() { return m_serviceName; }
    void setServiceDisplayName(const std::string& value) { m_serviceDisplayName = value; }
    std::string& getServiceDisplayName() { return m_serviceDisplayName; }
    void setServiceDescription(const std::string& value) { m_serviceDescription = value; }
    std::string& getServiceDescription() { return m_serviceDescription; }
    void setServiceOptionInstall(const std::string& value) { m_serviceOptionInstall = value; }
    std::string& getServiceOptionInstall() { return m_serviceOptionInstall; }
    void setServiceOptionUninstall(const std::string& value) { m_serviceOptionUninstall = value; }
    std::string& getServiceOptionUninstall() { return m_serviceOptionUninstall; }

    // Stored and never read by the launch.
    void setMemoryCheckLimits(const std::string& value);
    bool isMemoryCheckLimits() const { return m_memoryCheckLimits; }
    void setMaxMemoryPercentOfAvailable(const std::string& value);
    void setInitMemoryPercentOfAvailable(const std::string& value);
    void setMaxMemoryPercentOfTotal(const std::string& value);
    void setInitMemoryPercentOfTotal(const std::string& value);
    void setMaxMemoryUpperLimit(const std::string& value);
    void setMaxMemoryLowerLimit(const std::string& value);
    void setInitMemoryUpperLimit(const std::string& value);
    void setInitMemoryLowerLimit(const std::string& value);
    // Memory figures are longs; the upper limits start at the largest 32-bit signed value and the
    // lower limits at zero until a setter changes them.
    long getMaxMemory() const { return m_maxMemory; }
    long getMaxMemoryUpperLimit() const { return m_maxMemoryUpperLimit; }
    long getMaxMemoryLowerLimit() const { return m_maxMemoryLowerLimit; }
    long getInitMemory() const { return m_initMemory; }
    long getInitMemoryUpperLimit() const { return m_initMemoryUpperLimit; }
    long getInitMemoryLowerLimit() const { return m_initMemoryLowerLimit; }
    // Both always report 0.0 kilobytes.
    double getAvailablePhysicalMemoryKilobytes() const { return 0.0; }
    double getTotalPhysicalMemoryKilobytes() const { return 0.0; }

private:
    // The dump of both launchers; the console form leaves the loader settings out.
    std::string describe(bool withLoaderSettings) const;
    // Static, so it touches only the member passed to it.
    static void storePresentPathAbsolute(std::string& member, const std::string& path);
    // A path value made absolute against the executable's folder.
    std::string fromExecutableFolder(const std::string& value) const;
    // Const: turns a percentage text and a kilobyte count into a figure without changing the
    // model.
    long percentOfMemory(const std::string& value, double kilobytes) const;
    static long limitValue(const std::string& value);

    std::string m_exeBitness;
    std::string m_operatingSystemBitness;
    std::string m_fullPathAndNameOfExe;
    std::string m_selfHomePath;
    std::string m_customJavaHomePath;
    std::string m_mainClass;
    std::string m_customJvmPath;
    std::string m_customBinJvmDir;
    std::string m_customJavaBundle;
    std::string m_customErrorDefaultText;
    std::string m_jvmDll;
    // Off until the show-detail key sets it from the boolean conversion of its value.
    bool m_showErrorDetail = false;
    std::vector<std::string> m_javaSystemProperties;
    std::vector<std::string> m_commandLineArguments;
    std::string m_minJavaVersion;
    std::string m_maxJavaVersion;
    std::string m_trapConsoleCtrl;
    std::string m_jarsInClasspath;
    // Null until setBestJvmInfo runs; the defaulted assignment copies this pointer, not the object
    // it points at.
    JVMInfo* m_bestJvmInfo = nullptr;
    std::string m_helmgateLoaderPath;
    std::string m_helmgateLoaderDb;
    std::string m_debugFile;
    std::string m_libraryPath;
    std::string m_workingDir;
    std::string m_callerDir;
    std::string m_serviceName;
    std::string m_serviceDisplayName;
    std::string m_serviceDescription;
    std::string m_serviceOptionInstall;
    std::string m_serviceOptionUninstall;
    // Zero until setNumberOfInitialCommandLineArgs is called.
    int m_numberOfInitialCommandLineArgs = 0;
    bool m_memoryCheckLimits = false;
    long m_maxMemory = 0;
    // The largest 32-bit signed value, the starting upper bound for the maximum memory figure.
    long m_maxMemoryUpperLimit = 2147483647;
    long m_maxMemoryLowerLimit = 0;
    long m_initMemory = 0;
    // The same starting upper bound as for the maximum figure, here for the initial memory figure.
    long m_initMemoryUpperLimit = 2147483647;
    long m_initMemoryLowerLimit = 0;
    // Already resolved against the executable's folder when relative, as setSplash stores it.
    std::string m_splash;
};

// Kept for the memory settings; reports no free region on this platform.
long GetLargestFreeMemRegion();
