#pragma once

#include <string>
#include <vector>

class JVMInfo;
class Properties;

// Finds the Java runtime to load: the configured JVM library, else the configured
// Java home, else the runtime folder beside the executable.
class JVMChooser {
public:
    explicit JVMChooser(Properties* properties);

    // A new record, or null when the runtime folder holds no JVM library.
    JVMInfo* getEmbeddedJVM();
    JVMInfo* getJvmFromCustomJvmPath();
    JVMInfo* getJvmFromCustomJavaHomePath();
    JVMInfo* getJvm(const std::string& javaHome, const std::string& jvmType);

    // Ranking of several candidates by version and by how well their bundle and JVM
    // type match the settings; the launch itself uses getEmbeddedJVM.
    JVMInfo* getBestJVM();
    void getAllJVMs(std::vector<JVMInfo>* list);
    void breakoutBinJvmDirs(std::vector<JVMInfo>* list);
    void determineVersions(std::vector<JVMInfo>* list);
    void removeUnacceptableJVMs(std::vector<JVMInfo>* list);

    // The runtime folder beside the executable: "jre64", or "jre32" in 32-bit builds.
    std::string getEmbeddedJvmDir();

private:
    Properties* m_properties;
};

// True when the first candidate's comparable version sorts before the second's.
bool isFirstJvmBetter(JVMInfo& first, JVMInfo& second);
