#pragma once

#include <string>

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

    // The runtime folder beside the executable: "jre64", or "jre32" in 32-bit builds.
    std::string getEmbeddedJvmDir();

private:
    Properties* m_properties;
};
