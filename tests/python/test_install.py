"""cmake --install puts the package where the Python it was built for finds
modules: installed into a staging root, it imports from there alone."""

import os
import subprocess
import sys
import sysconfig
import unittest

import support


class Install(unittest.TestCase):
    def test_installed_package_imports(self):
        work = support.Workdir()
        self.addCleanup(work.cleanup)
        env = dict(os.environ, DESTDIR=work.path)
        env.pop("LD_PRELOAD", None)
        p = subprocess.run(["cmake", "--install", support.BUILD_DIR],
                           capture_output=True, text=True, env=env)
        self.assertEqual(p.returncode, 0, p.stderr)
        site = work.path + sysconfig.get_path("platlib")
        package = os.path.join(site, "lindrak")
        self.assertTrue(os.path.exists(os.path.join(package, "__init__.py")), p.stdout)
        self.assertTrue(any(n.startswith("_lindrak") and n.endswith(".so")
                            for n in os.listdir(package)), os.listdir(package))
        # The installed copy, not the build folder's.
        env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
        env["PYTHONPATH"] = site
        code = ("import lindrak, sys; g = lindrak.read_edges(sys.argv[1]); "
                "print(lindrak.__file__); print(g.search('foremost', 0).values.tolist())")
        p = subprocess.run([sys.executable, "-c", code,
                            os.path.join(support.REPO, "examples", "edgelist_small.txt")],
                           capture_output=True, text=True, env=env, cwd=work.path)
        self.assertEqual(p.returncode, 0, p.stderr)
        where, values = p.stdout.splitlines()
        self.assertTrue(where.startswith(package), where)
        self.assertEqual(values, "[[1, 1, 2, 2, 3, 6]]")


if __name__ == "__main__":
    unittest.main()
