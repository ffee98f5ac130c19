#include "JVMInfo.h"

std::string JVMInfo::toString() const
{
    return "m_jvmPath=" + m_jvmPath
        + ",m_javaBundle=" + m_javaBundle
        + ",m_binJvmDir=" + m_binJvmDir
        + ",m_comparableVersion=" + m_comparableVersion
        + ",m_javaHomePath=" + m_javaHomePath
        + ",m_version=" + m_version
        + ",m_jrePath=" + m_jrePath
        + ",m_acceptable=" + (m_acceptable ? "true" : "false");
}
