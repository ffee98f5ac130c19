"""The JVM start record and the JNI calls of the launch, seen by the stand-in JVM library."""

import unittest

from harness import EMULATOR_LINES, FAKE_JVM, GENERIC, RUNTIME_DIR_NAME, LauncherTest, error_line

LAST = "-DcurrentUserElevated=false"


def start_record(options):
    """The stand-in's record of a start with these options, and the emulator's option lines
    (the first lines of the file) in their place: after the process id options, which come
    before every option line."""
    ids = 0
    while ids < len(options) and options[ids].startswith("-Dprocess.id="):
        ids += 1
    options = options[:ids] + EMULATOR_LINES + options[ids:]
    lines = ["fake-jvm: version=0x00010002 nOptions=%d ignoreUnrecognized=false" % len(options)]
    lines += ["option[%d]=%s" % (i, o) for i, o in enumerate(options)]
    return "".join(line + "\n" for line in lines)


# The calls that make Java strings: the JVM's platform encoding, looked up once, and each text
# decoded from its bytes.
TEXT_CALLS = ("jni: NewStringUTF ", "jni: FindClass java/lang/String",
              "jni: FindClass java/lang/System",
              "jni: GetStaticMethodID java/lang/System getProperty ",
              "jni: CallStaticObjectMethod java/lang/System.getProperty",
              "jni: FindClass java/nio/charset/Charset",
              "jni: GetStaticMethodID java/nio/charset/Charset isSupported ",
              "jni: CallStaticBooleanMethod java/nio/charset/Charset.isSupported",
              "jni: GetMethodID java/lang/String <init> ", "jni: NewByteArray ",
              "jni: SetByteArrayRegion ", "jni: NewObject java/lang/String.<init>")


def jni_calls(stdout):
    """The JNI calls printed by the stand-in, without the string creations."""
    calls = []
    for line in stdout.split("\n"):
        if not line.startswith("jni: ") or line.startswith(TEXT_CALLS):
            continue
        if line.startswith("jni: NewObjectArray "):
            line = line[:line.index(" initial=")]
        calls.append(line)
    return calls


class StandInTest(LauncherTest):
    def fake_app(self, *lines, main="demo.app.Probe"):
        app = self.app()
        app.fake_home(RUNTIME_DIR_NAME, FAKE_JVM)
        app.write("lib/a.jar", "stands for a jar")
        app.mkdir("native/x86")
        app.mkdir("other")
        head = ["kavri.main.class=" + main] if main else []
        app.configure(*(head + list(lines)), debug=True)
        return app


class StartRecord(StandInTest):
    def test_option_array(self):
        jars = "kavri.classpath.jars.dir=lib"
        cases = [
            # name, lines, environment, options ({app}, {home}, {pid} filled in)
            ("nothing configured", [], {}, [LAST]),
            ("jar list only", [jars], {}, ["-Djava.class.path={app}/lib/a.jar", LAST]),
            ("options, class path, library path",
             ["-Xmx512m", "-Djava.class.path=base.jar:", jars, "kavri.library.path.dir=native"],
             {}, ["-Xmx512m", "-Djava.class.path=base.jar:{app}/lib/a.jar",
                  "-Djava.library.path={app}/native", LAST]),
            ("jar list glued to a class-path option", ["-Djava.class.path=base.jar", jars], {},
             ["-Djava.class.path=base.jar{app}/lib/a.jar", LAST]),
            ("every class-path option extended",
             ["-Djava.class.path=x:", "-Djava.class.path=y:", jars], {},
             ["-Djava.class.path=x:{app}/lib/a.jar", "-Djava.class.path=y:{app}/lib/a.jar", LAST]),
            ("class-path option with an empty jar list", ["-Djava.class.path=only.jar"], {},
             ["-Djava.class.path=only.jar", LAST]),
            ("longer property name counts as class path", ["-Djava.class.pathology=1", jars], {},
             ["-Djava.class.pathology=1{app}/lib/a.jar", LAST]),
            ("other letter case does not", ["-DJAVA.CLASS.PATH=/x", jars], {},
             ["-DJAVA.CLASS.PATH=/x", "-Djava.class.path={app}/lib/a.jar", LAST]),
            ("library-path option with an empty library path", ["-Djava.library.path=/x"], {},
             ["-Djava.library.path=/x", LAST]),
            ("library-path option extended",
             ["-Djava.library.path=/x:", "kavri.library.path.dir=native"], {},
             ["-Djava.library.path=/x:{app}/native", LAST]),
            ("library folders joined",
             ["kavri.library.path.dir=native", "kavri.library.path.dir=${SELF_HOME}/other"], {},
             ["-Djava.library.path={app}/native:{app}/other", LAST]),
            ("recursive library folder", ["kavri.library.path.dir.recursive=native"], {},
             ["-Djava.library.path={app}/native:{app}/native/x86", LAST]),
            ("fixed option configured as well", ["-DcurrentUserElevated=true"], {},
             ["-DcurrentUserElevated=true", LAST]),
            ("duplicates stay", ["-Xss2m", "-Xss2m"], {}, ["-Xss2m", "-Xss2m", LAST]),
            ("option text as written, trimmed", ["  -Dt.text = a = b  "], {},
             ["-Dt.text = a = b", LAST]),
            ("option bytes passed unchanged", ["-Dt.name=caf\u00e9"], {},
             ["-Dt.name=caf\\xc3\\xa9", LAST]),
            ("process id once per true line",
             ["kavri.sysprop.process.id=yes", "kavri.sysprop.process.id=no",
              "kavri.sysprop.process.id=t", "kavri.sysprop.process.id=1"], {},
             ["-Dprocess.id={pid}", "-Dprocess.id={pid}", LAST]),
            ("pass order",
             ["-Dlate=${FOUND_JAVA_HOME}", "-Dearly=${SELF_HOME}", "-Dplain=1",
              "kavri.sysprop.process.id=yes", "-Dplain=2", "kavri.sysprop.process.id=${env.T_YES}",
              "${env.T_OPTION}"], {"T_YES": "yes", "T_OPTION": "-Dfrom.env=1"},
             ["-Dprocess.id={pid}", "-Dprocess.id={pid}", "-Dplain=1", "-Dplain=2",
              "-Dearly={app}", "-Dfrom.env=1", "-Dlate={home}", LAST]),
            ("loader settings ignored",
             ["kavri.helmgateloader.path=lib/a.jar", "kavri.helmgateloader.db=db"], {}, [LAST]),
            ("loader settings ignored with a jar list",
             ["kavri.helmgateloader.path=${SELF_HOME}/other", jars], {},
             ["-Djava.class.path={app}/lib/a.jar", LAST]),
        ]
        for name, lines, env, options in cases:
            with self.subTest(name):
                app = self.fake_app(*lines)
                result = app.run(env=env)
                expected = [o.replace("{app}", app.dir).replace("{home}", app.runtime)
                            .replace("{pid}", str(result.pid)) for o in options]
                self.assertRun(result, 1, start_record(expected)
                               + error_line("Cannot create Java VM."), stderr="")

    def test_trace_of_a_refused_start(self):
        app = self.fake_app()
        result = app.run()
        self.assertRun(result, 1, start_record([LAST]) + error_line("Cannot create Java VM."))
        self.assertDebug(result, ["pJvmPath()=" + app.runtime + "/lib/server/libjvm.so",
                                  "Loading jvm dlls...", "Load JVM Lib in :N",
                                  "Just about to CreateJavaVM", "Initialize JVM in :N"], skip=4)


class JniCalls(StandInTest):
    FIND = "jni: FindClass demo/app/Probe"
    METHOD = "jni: GetStaticMethodID demo/app/Probe main ([Ljava/lang/String;)V"
    ARRAY = "jni: NewObjectArray 1 java/lang/String"
    ELEMENT = "jni: SetObjectArrayElement 0 cfg"
    CALL = "jni: CallStaticVoidMethod demo/app/Probe.main length=1"
    DESCRIBED = "jni: ExceptionDescribe\n"
    DETACH = "jni: DetachCurrentThread"
    DESTROY = "jni: DestroyJavaVM"

    def test_successful_run(self):
        app = self.fake_app("kavri.main.argument=cfg")
        result = app.run("a", "", "b c", env={"FAKE_JVM_MODE": "run"})
        self.assertEqual(0, result.status, result)
        self.assertTrue(result.stdout.startswith(start_record([LAST])), result)
        self.assertEqual([self.FIND, self.METHOD,
                          "jni: NewObjectArray 4 java/lang/String",
                          "jni: SetObjectArrayElement 0 a",
                          "jni: SetObjectArrayElement 1 ",
                          "jni: SetObjectArrayElement 2 b c",
                          "jni: SetObjectArrayElement 3 cfg",
                          "jni: CallStaticVoidMethod demo/app/Probe.main length=4",
                          "jni: DestroyJavaVM"], jni_calls(result.stdout))
        self.assertEqual("", result.stderr, result)
        self.assertNotIn(GENERIC, result.stdout)
        # Each argument is decoded by the JVM from its bytes, in the platform encoding.
        self.assertEqual(["jni: NewObject java/lang/String.<init> %s charset=UTF-8" % a
                          for a in ("a", "", "b c", "cfg")],
                         [line for line in result.stdout.split("\n")
                          if line.startswith("jni: NewObject ")], result)

    def test_main_class_forms(self):
        for main, looked_up in [("demo.app.Probe", "demo/app/Probe"),
                                ("demo/app/Probe", "demo/app/Probe"),
                                ("Probe", "Probe")]:
            with self.subTest(main):
                app = self.fake_app(main=main)
                result = app.run(env={"FAKE_JVM_MODE": "run"})
                self.assertEqual(0, result.status, result)
                self.assertEqual(["jni: FindClass " + looked_up], jni_calls(result.stdout)[:1],
                                 result)

    def test_failures(self):
        # Only after the entry method has run does the JVM shut down behind the message. The
        # entry method's exception is dispatched by detaching the thread; a thread that stays
        # attached has it described.
        cases = [
            # stand-in mode, JNI calls made, detail, stderr
            ("refuse", [], "Cannot create Java VM.", ""),
            ("pending-on-create", [], "Error occurred while creating Java VM.", self.DESCRIBED),
            ("no-class", [self.FIND], "Cannot find main Java class demo/app/Probe", ""),
            ("class-exception", [self.FIND],
             "Error occurred while attempting to find Java class demo/app/Probe", self.DESCRIBED),
            ("no-method", [self.FIND, self.METHOD], "Cannot find main method in Java class.", ""),
            ("method-exception", [self.FIND, self.METHOD],
             "Error occurred while getting main method in Java class demo/app/Probe",
             self.DESCRIBED),
            ("no-array", [self.FIND, self.METHOD, self.ARRAY],
             "Error creating new object array to hold command line arguments.", ""),
            ("array-exception", [self.FIND, self.METHOD, self.ARRAY, self.ELEMENT],
             "Error occurred while setting command line arguments for the Java class "
             "demo/app/Probe", self.DESCRIBED),
            ("main-throws", [self.FIND, self.METHOD, self.ARRAY, self.ELEMENT, self.CALL,
                             self.DETACH, self.DESTROY],
             "Error occured while calling main method in Java class demo/app/Probe", ""),
            ("undetachable", [self.FIND, self.METHOD, self.ARRAY, self.ELEMENT, self.CALL,
                              self.DETACH, self.DESTROY],
             "Error occured while calling main method in Java class demo/app/Probe",
             self.DESCRIBED),
        ]
        for mode, calls, detail, stderr in cases:
            with self.subTest(mode):
                app = self.fake_app("kavri.main.argument=cfg")
                result = app.run(env={"FAKE_JVM_MODE": mode})
                self.assertRun(result, 1, stderr=stderr)
                self.assertTrue(result.stdout.startswith(start_record([LAST])), result)
                after = self.DESTROY + "\n" if self.DESTROY in calls else ""
                self.assertTrue(result.stdout.endswith("\n" + error_line(detail) + after), result)
                self.assertEqual(calls, jni_calls(result.stdout), result)


if __name__ == "__main__":
    unittest.main()
