# tools/debian-sources.sh against an archive of this test's own (a flat apt repository on disk
# serving one small source package), whose revisions move as Debian's point releases move them.
require 'minitest/autorun'
require 'fileutils'
require 'open3'
require 'tmpdir'

class DebianSourcesTest < Minitest::Test
  SOURCE_DIR = ENV.fetch('NIMBREL_SOURCE_DIR', File.expand_path('../..', __dir__))
  SCRIPT = File.join(SOURCE_DIR, 'tools', 'debian-sources.sh')

  def setup
    @dir = Dir.mktmpdir('nimbrel-debsrc-')
    @archive = File.join(@dir, 'archive')
    @cache = File.join(@dir, 'cache')
    FileUtils.mkdir_p([@archive, @cache])
    # copy: as apt keeps an archive's indexes, whatever its configuration: with file: it reads
    # uncompressed indexes where they lie unless told to keep them compressed (Acquire::GzipIndexes,
    # as this machine's image has it), and an archive's new revision would show before any update.
    File.write(File.join(@dir, 'sources.list'), "deb-src [trusted=yes] copy://#{@archive} ./\n")
  end

  def teardown
    FileUtils.rm_rf(@dir)
  end

  # Makes foo UPSTREAM-REVISION in the archive (the one revision it serves, like Debian's suites):
  # the upstream file says "upstream UPSTREAM", Debian's patch turns it into "patched REVISION".
  def serve(upstream, revision, keep_old: false)
    Dir.glob(File.join(@archive, 'foo_*')).each { |f| File.delete(f) } unless keep_old
    work = File.join(@dir, "build-#{upstream}-#{revision}")
    tree = File.join(work, "foo-#{upstream}")
    FileUtils.mkdir_p(File.join(tree, 'debian', 'patches'))
    FileUtils.mkdir_p(File.join(tree, 'debian', 'source'))
    File.write(File.join(tree, 'hello.txt'), "upstream #{upstream}\n")
    run!('tar', '-czf', "foo_#{upstream}.orig.tar.gz", "foo-#{upstream}", chdir: work)
    debian = File.join(tree, 'debian')
    File.write(File.join(debian, 'source', 'format'), "3.0 (quilt)\n")
    File.write(File.join(debian, 'control'), <<~CONTROL)
      Source: foo
      Maintainer: Test <test@example.org>
      Standards-Version: 4.6.2

      Package: foo
      Architecture: all
      Description: test
       test
    CONTROL
    File.write(File.join(debian, 'changelog'), <<~LOG)
      foo (#{upstream}-#{revision}) bookworm; urgency=medium

        * Test.

       -- Test <test@example.org>  Sun, 03 Jan 2027 00:00:00 +0000
    LOG
    File.write(File.join(debian, 'patches', 'series'), "fix.patch\n")
    File.write(File.join(debian, 'patches', 'fix.patch'), <<~PATCH)
      --- a/hello.txt
      +++ b/hello.txt
      @@ -1 +1 @@
      -upstream #{upstream}
      +patched #{revision}
    PATCH
    run!('dpkg-source', '-b', "foo-#{upstream}", chdir: work)
    Dir.glob(File.join(work, 'foo_*')).each { |f| FileUtils.cp(f, @archive) }
    index, status = Open3.capture2('dpkg-scansources', '.', chdir: @archive)
    assert status.success?
    File.write(File.join(@archive, 'Sources'), index)
  end

  def run!(*cmd, chdir:)
    out, status = Open3.capture2e(*cmd, chdir: chdir)
    assert status.success?, "#{cmd.join(' ')}: #{out}"
  end

  # Runs a bash snippet with the script sourced; returns [stdout, stderr, success].
  def sh(snippet, max_age: 0)
    env = { 'DEBIAN_SOURCES_DIR' => @cache, 'DEBIAN_SOURCES_LIST' => File.join(@dir, 'sources.list'),
            'DEBIAN_SOURCES_MAX_AGE' => max_age.to_s }
    out, err, status = Open3.capture3(env, 'bash', '-c', "set -eu; source #{SCRIPT}; #{snippet}")
    [out.strip, err, status.success?]
  end

  def test_the_served_revision_is_taken_and_unpacked_with_its_patches
    serve('1.0', '1')
    out, err, ok = sh('v=$(debian_source_resolve foo 1.0); echo "$v"; debian_source_unpack foo "$v" "$0/src"; cat "$0/src/hello.txt"'.gsub('$0', @dir))
    assert ok, err
    assert_equal "1.0-1\npatched 1", out

    # A point release supersedes the revision: the new one is found and built, the old one gone.
    serve('1.0', '2')
    out, err, ok = sh("v=$(debian_source_resolve foo 1.0); echo \"$v\"; debian_source_unpack foo \"$v\" #{@dir}/src2; cat #{@dir}/src2/hello.txt")
    assert ok, err
    assert_equal "1.0-2\npatched 2", out
  end

  def test_of_several_served_revisions_the_newest_is_taken
    serve('1.0', '3')
    serve('1.0', '10', keep_old: true)
    out, err, ok = sh('debian_source_resolve foo 1.0')
    assert ok, err
    assert_equal '1.0-10', out
  end

  def test_a_pin_the_archive_does_not_serve_fails_even_with_its_tarball_cached
    serve('1.0', '1')
    # The upstream tarball of the new pin is already in the cache, without its Debian part.
    files = File.join(@cache, 'files')
    FileUtils.mkdir_p(files)
    FileUtils.cp(File.join(@archive, 'foo_1.0.orig.tar.gz'), File.join(files, 'foo_1.1.orig.tar.gz'))
    out, err, ok = sh("debian_source_resolve foo 1.1 && echo resolved; debian_source_unpack foo 1.1-1 #{@dir}/src")
    refute ok
    assert_empty out
    assert_match(/the archive serves no foo 1\.1 \(served: 1\.0-1\)/, err)
    refute File.exist?(File.join(@dir, 'src')), 'unpacked without a Debian part'
  end

  def test_a_source_package_missing_its_debian_part_is_not_unpacked
    serve('1.0', '1')
    File.delete(*Dir.glob(File.join(@archive, '*.debian.tar.*')))
    _, err, ok = sh("debian_source_unpack foo 1.0-1 #{@dir}/src")
    refute ok
    assert_match(/could not fetch the source package foo 1\.0-1/, err)
    refute File.exist?(File.join(@dir, 'src'))
  end

  def test_indexes_are_reused_while_fresh_and_kept_when_the_archive_is_unreachable
    serve('1.0', '1')
    assert_equal '1.0-1', sh('debian_source_resolve foo 1.0', max_age: 3600)[0]
    # Within the index's age the archive is not asked: a newer revision is not seen yet.
    serve('1.0', '2')
    assert_equal '1.0-1', sh('debian_source_resolve foo 1.0', max_age: 3600)[0]
    # Unreachable archive: the indexes fetched before still answer, with a note.
    FileUtils.rm_rf(@archive)
    out, err, ok = sh('debian_source_resolve foo 1.0')
    assert ok, err
    assert_equal '1.0-1', out
    assert_match(/could not reach the archive; using the indexes of/, err)
  end

  # The Windows libraries' script itself, copied and with one pin moved: it stops with the
  # reason before building anything, though the moved pin's upstream tarball lies in its cache.
  def test_the_windows_script_stops_at_a_moved_pin
    tools = File.join(@dir, 'tools')
    FileUtils.cp_r(File.join(SOURCE_DIR, 'tools'), tools)
    script = File.join(tools, 'build-windows-deps.sh')
    text = File.read(script)
    assert text.sub!('[ogg]="libogg 1.3.5"', '[ogg]="libogg 1.3.4"'), 'pin not found'
    File.write(script, text)
    windows_cache = File.join(@dir, 'windows')
    FileUtils.mkdir_p(File.join(windows_cache, 'debian-sources', 'files'))
    File.write(File.join(windows_cache, 'debian-sources', 'files', 'libogg_1.3.4.orig.tar.gz'), 'x')
    serve('1.0', '1')
    env = { 'NIMBREL_WINDOWS_CACHE' => windows_cache, 'DEBIAN_SOURCES_LIST' => File.join(@dir, 'sources.list') }
    out, status = Open3.capture2e(env, script, 'ogg')
    refute status.success?, out
    assert_match(/the archive serves no libogg 1\.3\.4/, out)
    assert_empty Dir.glob(File.join(windows_cache, 'ogg-*')).reject { |f| f.end_with?('.lock') }
  end
end
