/*
 * A stand-in for libjvm.so. JNI_CreateJavaVM prints the start record it receives on standard
 * output, one line per option, and then behaves as the environment variable FAKE_JVM_MODE says:
 *
 *   refuse (default)    return JNI_ERR
 *   run                 give out a JavaVM and JNIEnv whose calls succeed and are printed
 *   pending-on-create   succeed, but leave an exception pending
 *   no-class            FindClass returns NULL without an exception
 *   class-exception     FindClass returns NULL with an exception pending
 *   no-method           GetStaticMethodID returns NULL without an exception
 *   method-exception    GetStaticMethodID returns NULL with an exception pending
 *   no-array            NewObjectArray returns NULL
 *   array-exception     SetObjectArrayElement leaves an exception pending
 *   main-throws         CallStaticVoidMethod leaves an exception pending
 *   undetachable        as main-throws, and DetachCurrentThread fails
 *   exit-request        main writes the file "main-started" into the working directory and
 *                       returns once a thread attached with AttachCurrentThread has called
 *                       initiateExit; that thread takes 300 ms to detach
 *   exit-late           DestroyJavaVM writes "main-started" and takes 600 ms, so that a
 *                       thread can try to attach while the JVM ends
 *
 * DetachCurrentThread prints its line once the thread is detached, and takes the pending
 * exception away, as the JVM does when it hands the exception to the thread's
 * uncaught-exception handler.
 *
 * Strings made from bytes (NewByteArray, SetByteArrayRegion, then NewObject of java/lang/String)
 * hold those bytes; java.lang.System.getProperty answers "UTF-8" (the platform encoding the
 * launch asks for) and java.nio.charset.Charset.isSupported true.
 *
 * Every JNI call that the launch makes prints "jni: <call> <details>"; the three forms of
 * CallStaticVoidMethod (the C++ interface calls the V form) print the same. Text handed to the JVM is
 * printed with bytes outside printable ASCII as \xNN. A JNI function this stand-in does not
 * implement prints "jni: unsupported function <slot>" (its index in the function table) and ends
 * the process with status 99.
 */
#include <jni.h>

#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

struct fake_object {
    struct fake_object* next;
    char kind;
    jsize length;
    char text[];
};

static struct fake_object* objects; /* keeps every object reachable until the process ends */
/* One flag for the whole process, not per thread. The failing modes set it, ExceptionCheck and
   ExceptionOccurred read it, and ExceptionClear, ExceptionDescribe and a successful
   DetachCurrentThread clear it. */
static int exception_pending;
/* Stays "refuse" unless FAKE_JVM_MODE is set and non-empty when JNI_CreateJavaVM runs; every mode
   test compares it by name through mode_is. */
static const char* mode = "refuse";
/* The function tables that JNI_CreateJavaVM fills in. A C JNIEnv or JavaVM is a pointer to a
   pointer to its table, so the handles given out are the addresses of env_pointer and vm_pointer. */
static struct JNINativeInterface_ env_functions;
static struct JNIInvokeInterface_ vm_functions;
static const struct JNINativeInterface_* env_pointer = &env_functions;
static const struct JNIInvokeInterface_* vm_pointer = &vm_functions;
/* Made by the first ExceptionOccurred that finds the flag set, and returned by every later one, so
   repeated queries see the same throwable. */
static struct fake_object* pending_exception_object;
/* exit_lock guards exit_requested; main waits on exit_requested_signal until initiateExit sets the
   flag. */
static pthread_mutex_t exit_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t exit_requested_signal = PTHREAD_COND_INITIALIZER;
static int exit_requested;
/* Set only on a thread that went through AttachCurrentThread, so in exit-request the 300 ms delay
   at detach falls on that thread and not on the thread that created the JVM. */
static _Thread_local int attached_here;

static int mode_is(const char* name) {
    return strcmp(mode, name) == 0;
}

/* The backslash is escaped too, so a printed \xNN always stands for one byte: "a\b" comes out as
   a\x5cb, and the UTF-8 bytes c3 a9 as \xc3\xa9. */
static void print_escaped(const char* text) {
    for (const unsigned char* p = (const unsigned char*)text; *p != 0; ++p) {
        if (*p >= 0x20 && *p < 0x7f && *p != '\\') {
            putchar(*p);
        } else {
            printf("\\x%02x", *p);
        }
    }
}

/* Each line is flushed at once, so lines already printed survive a later abort, which does not
   flush stdio. */
static void say_text(const char* prefix, const char* text) {
    fputs(prefix, stdout);
    print_escaped(text);
    putchar('\n');
    fflush(stdout);
}

/* Copies text and its terminator into a new object of the given kind with length 0, and pushes it
   on objects. Running out of memory aborts instead of handing out NULL. */
static struct fake_object* make_object(char kind, const char* text) {
    size_t size = strlen(text) + 1;
    struct fake_object* object = malloc(sizeof(struct fake_object) + size);
    if (object == NULL) {
        abort();
    }
    object->kind = kind;
    object->length = 0;
    memcpy(object->text, text, size);
    object->next = objects;
    objects = object;
    return object;
}

/* calloc zeroes the bytes and adds one more past length, so text stays a terminated C string
   whatever is written inside the array: a 3-byte array has 4 bytes of room, and the last is always
   0. */
static struct fake_object* make_bytes(jsize length) {
    struct fake_object* object = calloc(1, sizeof(struct fake_object) + (size_t)length + 1);
    if (object == NULL) {
        abort();
    }
    object->kind = 'b';
    object->length = length;
    object->next = objects;
    objects = object;
    return object;
}

/* Takes any handle given out; NULL shows as "(null)" in the printed lines. */
static const char* text_of(const void* object) {
    return object == NULL ? "(null)" : ((const struct fake_object*)object)->text;
}

/* Uses exit, not _exit, so stdout is flushed and the lines printed before the unexpected call
   remain. */
static void unsupported(int slot) {
    printf("jni: unsupported function %d\n", slot);
    fflush(stdout);
    exit(99);
}

/* One trap per function-table slot, so that an unexpected call names its slot. */
#define TRAP(n) static void trap_##n(void) { unsupported(n); }
#define TRAPS8(n) TRAP(n##0) TRAP(n##1) TRAP(n##2) TRAP(n##3) TRAP(n##4) TRAP(n##5) TRAP(n##6) TRAP(n##7)
#define TRAPS64(n) TRAPS8(n##0) TRAPS8(n##1) TRAPS8(n##2) TRAPS8(n##3) TRAPS8(n##4) TRAPS8(n##5) TRAPS8(n##6) TRAPS8(n##7)
/* The pasted digits form octal literals. TRAPS64(1) makes trap_100 to trap_177, and trap_012 calls
   unsupported(012), which is 10. So each of the 256 traps, trap_000 to trap_377, reports its own
   index in traps. */
TRAPS64(0) TRAPS64(1) TRAPS64(2) TRAPS64(3)
#define TRAP_NAME(n) (void*)trap_##n,
#define TRAP_NAMES8(n) TRAP_NAME(n##0) TRAP_NAME(n##1) TRAP_NAME(n##2) TRAP_NAME(n##3) \
    TRAP_NAME(n##4) TRAP_NAME(n##5) TRAP_NAME(n##6) TRAP_NAME(n##7)
#define TRAP_NAMES64(n) TRAP_NAMES8(n##0) TRAP_NAMES8(n##1) TRAP_NAMES8(n##2) TRAP_NAMES8(n##3) \
    TRAP_NAMES8(n##4) TRAP_NAMES8(n##5) TRAP_NAMES8(n##6) TRAP_NAMES8(n##7)
static void* const traps[] = {TRAP_NAMES64(0) TRAP_NAMES64(1) TRAP_NAMES64(2) TRAP_NAMES64(3)};

/* Splits milliseconds into seconds and nanoseconds (1500 gives 1 s and 500000000 ns). When
   nanosleep returns early, it sleeps again for the time still left. */
static void sleep_milliseconds(long milliseconds) {
    struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

/* Creates the file in the working directory, or empties it. The callexit mode of the operations
   driver polls for "main-started". Failing to create it aborts rather than leave a waiter polling. */
static void write_marker(const char* name) {
    FILE* marker = fopen(name, "w");
    if (marker == NULL) {
        abort();
    }
    fclose(marker);
}

/* The Java side of the exit-request mode: main waits for initiateExit. */
static void run_exit_aware_method(jmethodID method) {
    /* A method handle's text is the name given to GetStaticMethodID, so the two cases are told
       apart by method name alone. */
    const char* name = text_of(method);
    pthread_mutex_lock(&exit_lock);
    if (strcmp(name, "initiateExit") == 0) {
        exit_requested = 1;
        pthread_cond_broadcast(&exit_requested_signal);
    } else if (strcmp(name, "main") == 0) {
        write_marker("main-started");
        /* The loop rechecks the flag, so a wakeup without initiateExit sends main back to waiting. */
        while (!exit_requested) {
            pthread_cond_wait(&exit_requested_signal, &exit_lock);
        }
    }
    pthread_mutex_unlock(&exit_lock);
}

static jclass JNICALL fake_find_class(JNIEnv* env, const char* name) {
    (void)env;
    say_text("jni: FindClass ", name);
    /* no-class returns NULL with nothing pending; class-exception returns NULL and sets the flag.
       Otherwise the handle's text is the requested name, such as "java/lang/String", which
       makes_string later compares. */
    if (mode_is("no-class")) {
        return NULL;
    }
    if (mode_is("class-exception")) {
        exception_pending = 1;
        return NULL;
    }
    return (jclass)make_object('c', name);
}

static void report_method_lookup(const char* call, jclass clazz, const char* name,
                                 const char* signature) {
    printf("jni: %s ", call);
    print_escaped(text_of(clazz));
    putchar(' ');
    print_escaped(name);
    putchar(' ');
    print_escaped(signature);
    putchar('\n');
    fflush(stdout);
}

static jmethodID JNICALL fake_get_static_method_id(JNIEnv* env, jclass clazz, const char* name,
                                                   const char* signature) {
    (void)env;
    report_method_lookup("GetStaticMethodID", clazz, name, signature);
    /* These two modes behave as FindClass's modes do; otherwise the handle carries the method name
       that report_static_call prints. */
    if (mode_is("no-method")) {
        return NULL;
    }
    if (mode_is("method-exception")) {
        exception_pending = 1;
        return NULL;
    }
    return (jmethodID)make_object('m', name);
}

static jstring JNICALL fake_new_string_utf(JNIEnv* env, const char* text) {
    (void)env;
    say_text("jni: NewStringUTF ", text);
    return (jstring)make_object('s', text);
}

static jobjectArray JNICALL fake_new_object_array(JNIEnv* env, jsize length, jclass element_class,
                                                  jobject initial) {
    (void)env;
    printf("jni: NewObjectArray %d ", (int)length);
    print_escaped(text_of(element_class));
    fputs(" initial=", stdout);
    print_escaped(text_of(initial));
    putchar('\n');
    fflush(stdout);
    if (mode_is("no-array")) {
        return NULL;
    }
    /* The array handle keeps only its length, which report_static_call prints when the array is
       main's argument. */
    struct fake_object* array = make_object('a', "array");
    array->length = length;
    return (jobjectArray)array;
}

static void JNICALL fake_set_object_array_element(JNIEnv* env, jobjectArray array, jsize index,
                                                  jobject value) {
    (void)env;
    (void)array;
    /* Only the index and the value's text are printed; nothing is stored in the array. */
    printf("jni: SetObjectArrayElement %d ", (int)index);
    print_escaped(text_of(value));
    putchar('\n');
    fflush(stdout);
    if (mode_is("array-exception")) {
        exception_pending = 1;
    }
}

/* All three forms of CallStaticVoidMethod end here, so they behave alike. The call prints
   class.method, adding " length=N" when the first argument is an array handle, then applies the
   mode. */
static void report_static_call(const char* call, jclass clazz, jmethodID method, jobject first) {
    printf("jni: %s ", call);
    print_escaped(text_of(clazz));
    putchar('.');
    print_escaped(text_of(method));
    if (first != NULL && ((struct fake_object*)first)->kind == 'a') {
        printf(" length=%d", (int)((struct fake_object*)first)->length);
    }
    putchar('\n');
    fflush(stdout);
    if (mode_is("main-throws") || mode_is("undetachable")) {
        exception_pending = 1;
    }
    if (mode_is("exit-request")) {
        run_exit_aware_method(method);
    }
}

/* initiateExit(int) is the one static void method called with no object first. */
static int takes_object_first(jmethodID method) {
    return strcmp(text_of(method), "initiateExit") != 0;
}

static void JNICALL fake_call_static_void_method_v(JNIEnv* env, jclass clazz, jmethodID method,
                                                   va_list args) {
    (void)env;
    jobject first = NULL;
    /* The first argument is read from a copy, so args itself is not consumed. initiateExit passes
       an int, so it is not read as a pointer. */
    if (takes_object_first(method)) {
        va_list ap;
        va_copy(ap, args);
        first = va_arg(ap, jobject);
        va_end(ap);
    }
    report_static_call("CallStaticVoidMethod", clazz, method, first);
}

static void JNICALL fake_call_static_void_method(JNIEnv* env, jclass clazz, jmethodID method, ...) {
    va_list ap;
    va_start(ap, method);
    /* The ... form hands its list to the V form, so both print the same line. */
    fake_call_static_void_method_v(env, clazz, method, ap);
    va_end(ap);
}

static void JNICALL fake_call_static_void_method_a(JNIEnv* env, jclass clazz, jmethodID method,
                                                   const jvalue* args) {
    (void)env;
    /* The A form picks args[0].l under the same rule as the V form. */
    report_static_call("CallStaticVoidMethod", clazz, method,
                       takes_object_first(method) ? args[0].l : NULL);
}

static jmethodID JNICALL fake_get_method_id(JNIEnv* env, jclass clazz, const char* name,
                                            const char* signature) {
    (void)env;
    report_method_lookup("GetMethodID", clazz, name, signature);
    /* The flag is 1 only for the exact signature ([BLjava/lang/String;)V, and every other method
       gets 0. */
    struct fake_object* method = make_object('m', name);
    /* Marks the String constructor that takes a charset name after the bytes. */
    method->length = strcmp(signature, "([BLjava/lang/String;)V") == 0;
    return (jmethodID)method;
}

static void report_call(const char* call, jclass clazz, jmethodID method) {
    printf("jni: %s ", call);
    print_escaped(text_of(clazz));
    putchar('.');
    print_escaped(text_of(method));
    putchar('\n');
    fflush(stdout);
}

/* Every static object method answers a new string "UTF-8", whatever the class, method or
   arguments. That is the answer System.getProperty gets. */
static jobject static_object_call(jclass clazz, jmethodID method) {
    report_call("CallStaticObjectMethod", clazz, method);
    return (jobject)make_object('s', "UTF-8");
}

static jobject JNICALL fake_call_static_object_method(JNIEnv* env, jclass clazz, jmethodID method,
                                                      ...) {
    (void)env;
    return static_object_call(clazz, method);
}

static jobject JNICALL fake_call_static_object_method_v(JNIEnv* env, jclass clazz,
                                                        jmethodID method, va_list args) {
    (void)env;
    (void)args;
    return static_object_call(clazz, method);
}

static jobject JNICALL fake_call_static_object_method_a(JNIEnv* env, jclass clazz,
                                                        jmethodID method, const jvalue* args) {
    (void)env;
    (void)args;
    return static_object_call(clazz, method);
}

static jboolean JNICALL fake_call_static_boolean_method(JNIEnv* env, jclass clazz,
                                                        jmethodID method, ...) {
    (void)env;
    /* Every static boolean method answers true, which covers Charset.isSupported. */
    report_call("CallStaticBooleanMethod", clazz, method);
    return JNI_TRUE;
}

static jboolean JNICALL fake_call_static_boolean_method_v(JNIEnv* env, jclass clazz,
                                                          jmethodID method, va_list args) {
    (void)env;
    (void)args;
    report_call("CallStaticBooleanMethod", clazz, method);
    return JNI_TRUE;
}

static jboolean JNICALL fake_call_static_boolean_method_a(JNIEnv* env, jclass clazz,
                                                          jmethodID method, const jvalue* args) {
    (void)env;
    (void)args;
    report_call("CallStaticBooleanMethod", clazz, method);
    return JNI_TRUE;
}

static jbyteArray JNICALL fake_new_byte_array(JNIEnv* env, jsize length) {
    (void)env;
    printf("jni: NewByteArray %d\n", (int)length);
    fflush(stdout);
    return (jbyteArray)make_bytes(length);
}

static void JNICALL fake_set_byte_array_region(JNIEnv* env, jbyteArray array, jsize start,
                                               jsize length, const jbyte* bytes) {
    (void)env;
    struct fake_object* object = (struct fake_object*)array;
    printf("jni: SetByteArrayRegion %d %d\n", (int)start, (int)length);
    fflush(stdout);
    /* With a 5-byte array, start 2 and length 4 give 6 > 5 and abort; start 1 and length 4 fit
       exactly. */
    if (start < 0 || length < 0 || start + length > object->length) {
        abort();
    }
    /* The bytes land in text, so when a String is made from the array, its text runs up to the
       first zero byte. */
    memcpy(object->text + start, bytes, (size_t)length);
}

/* A String from a byte array (and a charset name); any other object is a plain one. */
static jobject new_object(jclass clazz, jmethodID method, jobject bytes, jobject charset) {
    fputs("jni: NewObject ", stdout);
    print_escaped(text_of(clazz));
    putchar('.');
    print_escaped(text_of(method));
    if (bytes != NULL) {
        putchar(' ');
        print_escaped(text_of(bytes));
    }
    if (charset != NULL) {
        fputs(" charset=", stdout);
        print_escaped(text_of(charset));
    }
    putchar('\n');
    fflush(stdout);
    /* The new object copies the byte array's text; objects made without bytes get the text
       "object". Either way the kind is 's'. */
    return (jobject)make_object('s', bytes != NULL ? text_of(bytes) : "object");
}

static int makes_string(jclass clazz) {
    return strcmp(text_of(clazz), "java/lang/String") == 0;
}

static jobject JNICALL fake_new_object_v(JNIEnv* env, jclass clazz, jmethodID method,
                                         va_list args) {
    (void)env;
    jobject bytes = NULL;
    jobject charset = NULL;
    /* Only a java/lang/String construction reads arguments: the bytes first, then the charset name
       when GetMethodID flagged the constructor. */
    if (makes_string(clazz)) {
        va_list ap;
        va_copy(ap, args);
        bytes = va_arg(ap, jobject);
        if (((struct fake_object*)method)->length == 1) {
            charset = va_arg(ap, jobject);
        }
        va_end(ap);
    }
    return new_object(clazz, method, bytes, charset);
}

static jobject JNICALL fake_new_object(JNIEnv* env, jclass clazz, jmethodID method, ...) {
    va_list ap;
    va_start(ap, method);
    jobject made = fake_new_object_v(env, clazz, method, ap);
    va_end(ap);
    return made;
}

static jobject JNICALL fake_new_object_a(JNIEnv* env, jclass clazz, jmethodID method,
                                         const jvalue* args) {
    (void)env;
    /* The same rule as the V form, applied to the jvalue array: args[1] is read only for the
       flagged constructor. */
    const int with_charset = makes_string(clazz) && ((struct fake_object*)method)->length == 1;
    return new_object(clazz, method, makes_string(clazz) ? args[0].l : NULL,
                      with_charset ? args[1].l : NULL);
}

static jthrowable JNICALL fake_exception_occurred(JNIEnv* env) {
    (void)env;
    /* This does not clear the flag, so ExceptionCheck still reports the exception until it is
       cleared or described. */
    if (!exception_pending) {
        return NULL;
    }
    if (pending_exception_object == NULL) {
        pending_exception_object = make_object('e', "exception");
    }
    return (jthrowable)pending_exception_object;
}

static jboolean JNICALL fake_exception_check(JNIEnv* env) {
    (void)env;
    return exception_pending ? JNI_TRUE : JNI_FALSE;
}

static void JNICALL fake_exception_describe(JNIEnv* env) {
    (void)env;
    /* The line goes to standard error, apart from the record on standard output. As
       ExceptionDescribe does in JNI, the pending exception is then cleared. */
    fprintf(stderr, "jni: ExceptionDescribe\n");
    fflush(stderr);
    exception_pending = 0;
}

static void JNICALL fake_exception_clear(JNIEnv* env) {
    (void)env;
    exception_pending = 0;
}

/* Nothing is freed here: every object stays on objects. */
static void JNICALL fake_delete_local_ref(JNIEnv* env, jobject object) {
    (void)env;
    (void)object;
}

static jint JNICALL fake_destroy_java_vm(JavaVM* vm) {
    (void)vm;
    printf("jni: DestroyJavaVM\n");
    fflush(stdout);
    /* In exit-late the marker appears only once DestroyJavaVM has started. The 600 ms that follow
       give another thread's AttachCurrentThread a JVM that is ending. */
    if (mode_is("exit-late")) {
        write_marker("main-started");
        sleep_milliseconds(600);
    }
    return JNI_OK;
}

static jint JNICALL fake_attach_current_thread(JavaVM* vm, void** env, void* arguments) {
    (void)vm;
    (void)arguments;
    printf("jni: AttachCurrentThread\n");
    fflush(stdout);
    /* The thread is remembered for the delay at detach. It gets the same env as JNI_CreateJavaVM
       handed out, since there is one table. */
    attached_here = 1;
    *env = (void*)&env_pointer;
    return JNI_OK;
}

static jint JNICALL fake_detach_current_thread(JavaVM* vm) {
    (void)vm;
    /* The delay comes before the printed line, so a DestroyJavaVM line printed ahead of this one
       shows that the launch did not wait for this thread. */
    if (attached_here && mode_is("exit-request")) {
        /* Long enough for a DestroyJavaVM that does not wait for this thread to come first. */
        sleep_milliseconds(300);
    }
    attached_here = 0;
    printf("jni: DetachCurrentThread\n");
    fflush(stdout);
    /* undetachable returns before the flag is cleared, so the exception from main stays pending. */
    if (mode_is("undetachable")) {
        return JNI_ERR;
    }
    exception_pending = 0;
    return JNI_OK;
}

static void fill_with_unsupported(void** slots, size_t count) {
    /* Treats a function table as an array of pointers. count is the table's size divided by a
       pointer's, and a table with more slots than the 256 traps aborts. */
    if (count > sizeof traps / sizeof traps[0]) {
        abort();
    }
    for (size_t i = 0; i < count; ++i) {
        slots[i] = traps[i];
    }
}

JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM** vm, void** env, void* arguments) {
    const char* configured = getenv("FAKE_JVM_MODE");
    /* An empty FAKE_JVM_MODE keeps the default "refuse". */
    if (configured != NULL && configured[0] != 0) {
        mode = configured;
    }
    const JavaVMInitArgs* init = (const JavaVMInitArgs*)arguments;
    /* The version prints as eight hex digits, such as 0x00010008 for JNI_VERSION_1_8. */
    printf("fake-jvm: version=0x%08x nOptions=%d ignoreUnrecognized=%s\n", (unsigned)init->version,
           (int)init->nOptions, init->ignoreUnrecognized ? "true" : "false");
    for (jint i = 0; i < init->nOptions; ++i) {
        printf("option[%d]=", (int)i);
        print_escaped(init->options[i].optionString);
        /* Only whether extraInfo is set is printed, never its value. */
        if (init->options[i].extraInfo != NULL) {
            fputs(" (extraInfo set)", stdout);
        }
        putchar('\n');
    }
    fflush(stdout);
    /* refuse fails after the record is printed and before any table is filled. */
    if (mode_is("refuse")) {
        return JNI_ERR;
    }

    /* Every slot starts as a trap. The four reserved slots are then cleared and the calls the
       launch makes are filled in, so any other call ends the process naming its slot. */
    fill_with_unsupported((void**)&env_functions, sizeof env_functions / sizeof(void*));
    env_functions.reserved0 = NULL;
    env_functions.reserved1 = NULL;
    env_functions.reserved2 = NULL;
    env_functions.reserved3 = NULL;
    env_functions.FindClass = fake_find_class;
    env_functions.GetStaticMethodID = fake_get_static_method_id;
    env_functions.NewStringUTF = fake_new_string_utf;
    env_functions.NewObjectArray = fake_new_object_array;
    env_functions.SetObjectArrayElement = fake_set_object_array_element;
    env_functions.CallStaticVoidMethod = fake_call_static_void_method;
    env_functions.CallStaticVoidMethodV = fake_call_static_void_method_v;
    env_functions.CallStaticVoidMethodA = fake_call_static_void_method_a;
    env_functions.ExceptionOccurred = fake_exception_occurred;
    env_functions.ExceptionCheck = fake_exception_check;
    env_functions.ExceptionDescribe = fake_exception_describe;
    env_functions.ExceptionClear = fake_exception_clear;
    env_functions.DeleteLocalRef = fake_delete_local_ref;
    env_functions.GetMethodID = fake_get_method_id;
    env_functions.CallStaticObjectMethod = fake_call_static_object_method;
    env_functions.CallStaticObjectMethodV = fake_call_static_object_method_v;
    env_functions.CallStaticObjectMethodA = fake_call_static_object_method_a;
    env_functions.CallStaticBooleanMethod = fake_call_static_boolean_method;
    env_functions.CallStaticBooleanMethodV = fake_call_static_boolean_method_v;
    env_functions.CallStaticBooleanMethodA = fake_call_static_boolean_method_a;
    env_functions.NewByteArray = fake_new_byte_array;
    env_functions.SetByteArrayRegion = fake_set_byte_array_region;
    env_functions.NewObject = fake_new_object;
    env_functions.NewObjectV = fake_new_object_v;
    env_functions.NewObjectA = fake_new_object_a;

    /* The invocation table gets the same treatment with its three reserved slots; only
       DestroyJavaVM, DetachCurrentThread and AttachCurrentThread are implemented. */
    fill_with_unsupported((void**)&vm_functions, sizeof vm_functions / sizeof(void*));
    vm_functions.reserved0 = NULL;
    vm_functions.reserved1 = NULL;
    vm_functions.reserved2 = NULL;
    vm_functions.DestroyJavaVM = fake_destroy_java_vm;
    vm_functions.DetachCurrentThread = fake_detach_current_thread;
    vm_functions.AttachCurrentThread = fake_attach_current_thread;

    /* In pending-on-create the flag is already set when creation succeeds, so the first
       ExceptionCheck after it sees an exception. */
    exception_pending = mode_is("pending-on-create");
    *vm = (JavaVM*)&vm_pointer;
    *env = (void*)&env_pointer;
    return JNI_OK;
}
