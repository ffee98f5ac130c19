/* A loadable library named like a JVM that lacks JNI_CreateJavaVM. */
#include <jni.h>

JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void* arguments) {
    (void)arguments;
    return JNI_ERR;
}
