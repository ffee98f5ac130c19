/*
 * Holds one Java runtime candidate: its locations, bundle kind, JVM type, version, sortable key
 * and whether it stays eligible. Getters return references into the record, so callers can change
 * fields in place and must not keep them past the record's life.
 */
#pragma once

#include <string>

// One Java runtime candidate.
class JVMInfo {
public:
    JVMInfo() = default;

    void setJavaBundle(const std::string& value) { m_javaBundle = value; }
    std::string& getJavaBundle() { return m_javaBundle; }
    void setBinJvmDir(const std::string& value) { m_binJvmDir = value; }
    std::string& getBinJvmDir() { return m_binJvmDir; }
    void setVersion(const std::string& value) { m_version = value; }
    std::string& getVersion() { return m_version; }
    void setComparableVersion(const std::string& value) { m_comparableVersion = value; }
    std::string& getComparableVersion() { return m_comparableVersion; }
    void setJvmPath(const std::string& value) { m_jvmPath = value; }
    std::string& getJvmPath() { return m_jvmPath; }
    void setJavaHomePath(const std::string& value) { m_javaHomePath = value; }
    std::string& getJavaHomePath() { return m_javaHomePath; }
    void setAcceptable(bool acceptable) { m_acceptable = acceptable; }
    bool isAcceptable() const { return m_acceptable; }

    std::string toString() const;

    // The version as four blank-padded components ("1.8.0_202" -> "  1.  8.  0.202."),
    // which sort by their numeric order as byte strings.
    std::string getComparableVersionUsingRegularVersion(const std::string& version);
    void adjustComparableVersionForJavaBundle(std::string& desired);
    void adjustComparableVersionForBinJvmDir(std::string& desired);
    JVMInfo* partialClone();
    std::string& getJrePath();
    std::string getJvmDLLPath(const std::string& jvmType);
    bool existsJvmDLL(const std::string& jvmType);

private:
    // Must be "jre" or "sdk" before the bundle adjust and path methods are used; any other value
    // makes them end the process.
    std::string m_javaBundle;
    // Must be "client" or "server" before adjustComparableVersionForBinJvmDir runs.
    std::string m_binJvmDir;
    std::string m_version;
    // The padded version plus the B and D marks, compared as bytes to rank candidates.
    std::string m_comparableVersion;
    std::string m_jvmPath;
    std::string m_javaHomePath;
    // Empty until getJrePath fills it from the bundle and home.
    std::string m_jrePath;
    // Starts true and is cleared by an out-of-range version or an unmet required setting.
    bool m_acceptable = true;
};
