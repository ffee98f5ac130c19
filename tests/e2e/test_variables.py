"""Variables in configuration lines and the order in which the reader's passes apply lines."""

import os
import unittest

from harness import PRIMARY_JDK, LauncherTest, error_line, probe_output


class Variables(LauncherTest):
    def setUp(self):
        self.requireJdk()

    def test_expansions(self):
        cases = [
            # text of a kavri.main.argument value, expected argument
            # ({app}: executable's folder, {caller}: start directory, {home}: runtime folder)
            ("[${SELF_HOME}]", "[{app}]"),
            ("[${FOUND_EXE_FOLDER}]", "[{app}]"),
            ("[${CALLER_DIR}]", "[{caller}]"),
            ("[${FOUND_JAVA_HOME}]", "[{home}]"),
            ("[${FOUND_JAVA_HOME}/lib]", "[{home}/lib]"),
            ("[${EXE_BITNESS}]", "[]"),
            ("[${OS_BITNESS}]", "[]"),
            ("[${env.T_SET}]", "[value of T_SET]"),
            ("[${env.T_NOT_SET_ANYWHERE}]", "[]"),
            ("[${env.}]", "[]"),
            ("[${NOT_A_VARIABLE}]", "[]"),
            ("[${}]", "[]"),
            ("[${self_home}]", "[]"),
            ("[${ SELF_HOME}]", "[]"),
            ("[${ FOUND_JAVA_HOME}]", "[]"),
            ("[${SELF_HOME }]", "[{app}]"),
            ("[${SELF_HOME}${CALLER_DIR}]", "[{app}{caller}]"),
            ("[$${SELF_HOME}}]", "[${app}}]"),
            ("[a$b{c}d]", "[a$b{c}d]"),
            ("[${env.T_REFERENCE}]", "[${SELF_HOME}]"),
            ("[${SELF_HOME]", "[${SELF_HOME]"),
            ("[${SELF_HOME}/x ${CALLER_DIR]", "[{app}/x ${CALLER_DIR]"),
        ]
        app = self.probe_app(*["kavri.main.argument=" + text for text, _ in cases])
        caller = os.path.join(app.root, "caller")
        os.mkdir(caller)
        result = app.run(cwd=caller, env={"T_SET": "value of T_SET",
                                          "T_REFERENCE": "${SELF_HOME}"})
        expected = [e.replace("{app}", app.dir).replace("{caller}", caller)
                    .replace("{home}", app.runtime) for _, e in cases]
        self.assertRun(result, 0, probe_output(expected), stderr="")

    def test_option_lines_with_variables(self):
        app = self.probe_app("-Dt.early=${SELF_HOME}/lib", "-Dt.late=${FOUND_JAVA_HOME}",
                             "-Dt.env=${env.T_SET}")
        result = app.run(env={"T_SET": "from env", "PROBE_SHOW": "t.early,t.late,t.env"})
        self.assertRun(result, 0, probe_output([], [
            ("t.early", app.dir + "/lib"), ("t.late", app.runtime), ("t.env", "from env")]),
            stderr="")


class Passes(LauncherTest):
    def setUp(self):
        self.requireJdk()

    def test_later_pass_wins(self):
        cases = [
            # name, lines, environment, expected stdout ({home}: the JDK's real path)
            ("early variable setting after a plain one",
             ["kavri.main.class=demo.app.Missing", "kavri.main.class=${env.T_MAIN}"],
             {"T_MAIN": "demo.app.Probe"}, probe_output()),
            ("early variable setting before a plain one",
             ["kavri.main.class=${env.T_MAIN}", "kavri.main.class=demo.app.Missing"],
             {"T_MAIN": "demo.app.Probe"}, probe_output()),
            ("late setting before an early one",
             ["kavri.main.class=demo.app.Probe", "kavri.working.dir=${FOUND_JAVA_HOME}",
              "kavri.working.dir=${SELF_HOME}"],
             {"PROBE_SHOW": "user.dir"}, probe_output([], [("user.dir", "{home}")])),
        ]
        for name, lines, env, stdout in cases:
            with self.subTest(name):
                app = self.app()
                app.add_jar()
                app.use_runtime()
                app.configure("kavri.classpath.jars.dir=${SELF_HOME}/lib", *lines)
                result = app.run(env=env)
                home = os.path.realpath(app.runtime)
                self.assertRun(result, 0, stdout.replace("{home}", home), stderr="")

    def test_expanded_lines(self):
        cases = [
            # name, line, environment, expected arguments ({home}: runtime folder)
            ("expansion naming a late variable is expanded again",
             "kavri.main.argument=${env.T_LATE}", {"T_LATE": "${FOUND_JAVA_HOME}"}, ["{home}"]),
            ("plain line whose expansion is a key",
             "${env.T_KEY}=expanded key", {"T_KEY": "kavri.main.argument"}, ["expanded key"]),
            ("line that expands to nothing", "${env.T_UNSET_HERE}", {}, []),
        ]
        for name, line, env, args in cases:
            with self.subTest(name):
                app = self.probe_app(line)
                result = app.run(env=env)
                self.assertRun(result, 0, probe_output(
                    [a.replace("{home}", app.runtime) for a in args]), stderr="")

    def test_option_line_from_the_environment(self):
        app = self.probe_app("${env.T_OPT}")
        result = app.run(env={"T_OPT": "-Dt.from.env=yes", "PROBE_SHOW": "t.from.env"})
        self.assertRun(result, 0, probe_output([], [("t.from.env", "yes")]), stderr="")

    def test_late_java_home_setting_does_not_steer_the_lookup(self):
        # Read early, the value would name a usable Java home; it is applied only after the
        # lookup has failed to find the runtime folder.
        app = self.app()
        app.add_jar()
        app.configure("kavri.main.class=demo.app.Probe", "kavri.classpath.jars.dir=lib",
                      "kavri.java.home.path=${env.T_JDK}${FOUND_JAVA_HOME}")
        result = app.run(env={"T_JDK": PRIMARY_JDK})
        self.assertRun(result, 1, error_line("JVM embedded not found in " + app.runtime),
                       stderr="")


if __name__ == "__main__":
    unittest.main()
