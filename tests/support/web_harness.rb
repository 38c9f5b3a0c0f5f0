# Helpers for the browser tests (tools/run-web-tests.sh): pack a game with nimbrel-pack --web,
# serve it on 127.0.0.1 and play its page in Debian's Chromium through tests/web/driver.js.
require 'harness'
require 'json'
require 'open3'
require 'timeout'

module WebHarness
  WEB_BUILD = ENV.fetch('NIMBREL_WEB_BUILD')
  DRIVER = File.join(Harness::SOURCE_DIR, 'tests', 'web', 'driver.js')

  module_function

  # Packs +game_dir+ for the browser into a fresh folder; returns [folder, pack output].
  def pack(game_dir, name: 'game')
    out = File.join(Harness.make_dir, name)
    text, status = Open3.capture2e({ 'NIMBREL_WEB_BUILD' => WEB_BUILD }, Harness::PACK, '--web', game_dir, '-o', out)
    raise "nimbrel-pack --web failed:\n#{text}" unless status.success?
    [out, text]
  end

  # A game written from +files+ (see Harness.game), packed; returns its folder.
  def packed_game(files)
    pack(Harness.make_dir(files)).first
  end

  # Serves +dir+ on 127.0.0.1 for the block, which gets the base address.
  def serve(dir)
    command = ['python3', '-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir]
    Open3.popen2e(*command) do |stdin, out, thread|
      stdin.close
      port = Timeout.timeout(30) do
        loop do
          line = out.gets or raise 'the test web server did not start'
          break Regexp.last_match(1).to_i if line =~ /port (\d+)/
        end
      end
      reader = Thread.new { out.each_line { |_| } }  # keeps the server's log pipe drained
      begin
        yield "http://127.0.0.1:#{port}"
      ensure
        Process.kill('TERM', thread.pid)
        thread.join
        reader.join
      end
    end
  end

  # The page's environment for every test, as the native harness sets it: the kit's error
  # screen, which waits for a player, is off unless a job turns it on.
  ENVIRONMENT = { 'NIMBREL_ERROR_SCREEN' => '0' }.freeze

  # +job+ with the page's address and the tests' environment under its own.
  def with_page(job, url)
    { 'url' => url }.merge(job).merge('env' => ENVIRONMENT.merge(job['env'] || {}))
  end

  # Plays the page of the packed game in +folder+ with the driver's +job+ (url added);
  # returns the driver's result.
  def play(folder, job)
    serve(folder) do |base|
      job = with_page(job, "#{base}/index.html")
      timeout = (job['timeout'] || 60_000) / 1000 + 60
      text, err, status = Timeout.timeout(timeout) { Open3.capture3('node', DRIVER, stdin_data: JSON.generate(job)) }
      raise "the browser driver failed (#{status}):\n#{err}\n#{text}" unless status.success?
      result = JSON.parse(text)
      result['stderr'] = err
      result
    end
  end

  # Plays several packed games in one browser, one after another: +games+ is
  # {folder name under +root+ => job}; returns {folder name => result}.
  def play_all(root, games)
    serve(root) do |base|
      jobs = games.map { |name, job| with_page(job, "#{base}/#{name}/index.html") }
      text, err, status = Timeout.timeout(120 + 60 * jobs.size) do
        Open3.capture3('node', DRIVER, stdin_data: JSON.generate('jobs' => jobs))
      end
      raise "the browser driver failed (#{status}):\n#{err}\n#{text}" unless status.success?
      games.keys.zip(JSON.parse(text)).to_h
    end
  end

  # What the engine wrote to standard error, without emscripten's notes about its GL emulation.
  def errors(result)
    (result.dig('page', 'errors') || []).reject { |line| line.start_with?('WARNING: using emscripten GL') }
  end

  # Steps that start the game and wait for its end (or its error).
  def start_and_finish
    [{ 'click' => '#play' }, { 'waitState' => %w[ended error] }]
  end

  # The driver result's summary for assertion messages.
  def describe(result)
    page = result['page'] || {}
    JSON.pretty_generate('failed' => result['failed'], 'state' => page['state'], 'status' => page['status'],
                         'output' => page['output'], 'errors' => page['errors'], 'error' => page['error'],
                         'report' => page['report'],
                         'pageErrors' => result['pageErrors'])
  end
end
