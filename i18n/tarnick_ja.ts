<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Batch</name>
    <message>
        <source>Some files could not be converted. Please check the results in the output folder.</source>
        <translation>変換できない非対応ファイルが含まれていました。保存先に指定したフォルダで変換結果をご確認下さい。</translation>
    </message>
    <message>
        <source>An error of unknown cause occurred. The batch stops.</source>
        <translation>原因が特定できないエラーが生じました。処理を中止します。</translation>
    </message>
    <message>
        <source>The output folder could not be created. The batch stops.
%1</source>
        <translation>保存先のフォルダを作成できませんでした。処理を中止します。
%1</translation>
    </message>
    <message>
        <source>The encoder (ffmpeg) could not be started. The batch stops.
Looked in: %1</source>
        <translation>エンコーダ (ffmpeg) を起動できませんでした。処理を中止します。
探した場所: %1</translation>
    </message>
    <message>
        <source>Open the output folder</source>
        <translation>保存先のﾌｫﾙﾀﾞを開く</translation>
    </message>
</context>
<context>
    <name>EndReport</name>
    <message>
        <source>the encoder&apos;s command line would be longer than 9999 bytes</source>
        <translation>エンコーダーのコマンドラインが9999バイトを超えます</translation>
    </message>
    <message>
        <source>the output would replace the source</source>
        <translation>変換後のファイルが変換元と同じファイルになります</translation>
    </message>
    <message>
        <source>not a regular file (a pipe, device or socket)</source>
        <translation>通常のファイルではありません(パイプ、デバイス、ソケット)</translation>
    </message>
    <message>
        <source>the file is gone</source>
        <translation>ファイルが見つかりません</translation>
    </message>
    <message>
        <source>no video (sound only, a still picture or no media at all)</source>
        <translation>動画がありません(音声のみ、静止画、またはメディアではありません)</translation>
    </message>
    <message>
        <source>not converted</source>
        <translation>変換されませんでした</translation>
    </message>
    <message>
        <source>the encoder could not be started</source>
        <translation>エンコーダーを起動できませんでした</translation>
    </message>
    <message>
        <source>no private folder for the run</source>
        <translation>作業用のフォルダを作れませんでした</translation>
    </message>
    <message>
        <source>the file could not be read</source>
        <translation>ファイルを読み取れませんでした</translation>
    </message>
    <message>
        <source>the encoder crashed</source>
        <translation>エンコーダーが異常終了しました</translation>
    </message>
    <message>
        <source>the output could not be written</source>
        <translation>変換後のファイルを書き込めませんでした</translation>
    </message>
    <message>
        <source>not saved: another file took the output&apos;s name meanwhile</source>
        <translation>保存されませんでした: 変換中に別のファイルが同じ名前で作られました</translation>
    </message>
    <message>
        <source>the encoder failed</source>
        <translation>エンコーダーが失敗しました</translation>
    </message>
    <message>
        <source>the encoder ended with exit code %1</source>
        <translation>エンコーダーが終了コード %1 で終了しました</translation>
    </message>
    <message>
        <source>the encoder wrote no output</source>
        <translation>エンコーダーが何も出力しませんでした</translation>
    </message>
    <message>
        <source>the output is no complete MP4 (cut short or without its index)</source>
        <translation>変換後のファイルが完全なMP4ではありません(途中で切れているか索引がありません)</translation>
    </message>
    <message>
        <source>the output holds no video track</source>
        <translation>変換後のファイルに映像がありません</translation>
    </message>
    <message>
        <source>the output was cut short</source>
        <translation>変換後のファイルが途中で切れています</translation>
    </message>
    <message>
        <source>an error of unknown cause occurred</source>
        <translation>原因不明のエラーが発生しました</translation>
    </message>
    <message>
        <source>converted from a damaged source: it ends at %1 of %2</source>
        <translation>壊れたファイルから変換しました: %2 のうち %1 で終わっています</translation>
    </message>
    <message>
        <source>converted from a damaged source: parts of it do not decode</source>
        <translation>壊れたファイルから変換しました: 一部が読み取れません</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source> Information</source>
        <translation> インフォメーション</translation>
    </message>
    <message>
        <source>Readme.en.txt</source>
        <translation>Readme.txt</translation>
    </message>
    <message>
        <source>About Tarnick</source>
        <translation>Tarnick について</translation>
    </message>
    <message>
        <source>Tarnick %1
Converts videos into MP4 files that the PSP plays, with ffmpeg.
MIT License.

Settings: %2
Encoder logs: %3
Outputs: %4
Guide: %5
Manuals: man tarnick, man tarnick-cli</source>
        <translation>Tarnick %1
ビデオを PSP で再生できる MP4 ファイルに変換します (ffmpeg を使用)。
MIT ライセンス。

設定: %2
エンコーダのログ: %3
保存先: %4
ユーザーズガイド: %5
マニュアル: man tarnick, man tarnick-cli</translation>
    </message>
    <message>
        <source> User&apos;s guide</source>
        <translation> ユーザーズガイド</translation>
    </message>
    <message>
        <source> Minimize</source>
        <translation> 最小化</translation>
    </message>
    <message>
        <source> Close</source>
        <translation> 閉じる</translation>
    </message>
    <message>
        <source> Files to convert</source>
        <translation> 変換対象ファイル</translation>
    </message>
    <message>
        <source> Presets</source>
        <translation> おまかせ設定</translation>
    </message>
    <message>
        <source> Video codec</source>
        <translation> 動画のｺｰﾃﾞｯｸ</translation>
    </message>
    <message>
        <source>[ Drop files here (any number) ]</source>
        <translation>[ ここにファイルをドロップ(複数可) ]</translation>
    </message>
    <message>
        <source> Drop files here (any number)</source>
        <translation> ここにファイルをドロップ(複数可)</translation>
    </message>
    <message>
        <source>Open files to convert</source>
        <translation>変換するファイルを開く</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Preset-</source>
        <translation>おまかせ-</translation>
    </message>
    <message>
        <source> Clear the list</source>
        <translation> 一覧をｸﾘｱ</translation>
    </message>
    <message>
        <source> Video frame rate</source>
        <translation> 動画のﾌﾚｰﾑﾚｰﾄ</translation>
    </message>
    <message>
        <source> Video bit rate</source>
        <translation> 動画のﾋﾞｯﾄﾚｰﾄ</translation>
    </message>
    <message>
        <source> Audio sample rate</source>
        <translation> 音声のｻﾝﾌﾟﾙﾚｰﾄ</translation>
    </message>
    <message>
        <source> Audio bit rate</source>
        <translation> 音声のﾋﾞｯﾄﾚｰﾄ</translation>
    </message>
    <message>
        <source> Video size</source>
        <translation> 動画のｻｲｽﾞ</translation>
    </message>
    <message>
        <source>Frame rate</source>
        <translation>動画ﾌﾚｰﾑﾚｰﾄ</translation>
    </message>
    <message>
        <source>Video rate</source>
        <translation>動画ﾋﾞｯﾄﾚｰﾄ</translation>
    </message>
    <message>
        <source>Sample rate</source>
        <translation>音声ｻﾝﾌﾟﾙﾚｰﾄ</translation>
    </message>
    <message>
        <source>Audio rate</source>
        <translation>音声ﾋﾞｯﾄﾚｰﾄ</translation>
    </message>
    <message>
        <source>Size-</source>
        <translation>ｻｲｽﾞ-</translation>
    </message>
    <message>
        <source> Output folder</source>
        <translation> 保存先のﾌｫﾙﾀﾞ</translation>
    </message>
    <message>
        <source>2-pass encoding (2x time)</source>
        <translation>2パスエンコード(変換時間2倍)</translation>
    </message>
    <message>
        <source> 2-pass encoding on/off</source>
        <translation> 2ﾊﾟｽｴﾝｺｰﾄﾞの有無</translation>
    </message>
    <message>
        <source>           s: save a thumbnail image</source>
        <translation>           秒目のサムネイル画像を生成</translation>
    </message>
    <message>
        <source> Thumbnail image on/off</source>
        <translation> ｻﾑﾈｲﾙ画像生成の有無</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>変換</translation>
    </message>
    <message>
        <source>[ Convert ]</source>
        <translation>[ 変換開始 ]</translation>
    </message>
    <message>
        <source> Convert, then save the files</source>
        <translation> 変換後⇒ﾌｧｲﾙ保存</translation>
    </message>
    <message>
        <source>[ Convert to PSP (MS) ]</source>
        <translation>[ 変換後 PSP(MS)転送 ]</translation>
    </message>
    <message>
        <source> Convert, then copy to the PSP (Memory Stick)</source>
        <translation> 変換後⇒PSP(MemoryStick)転送</translation>
    </message>
    <message>
        <source>The settings will not be saved.</source>
        <translation>設定は保存されません。</translation>
    </message>
    <message>
        <source>%1 cannot hold a value with a line break, so these were not saved: %2</source>
        <translation>%1 に改行を含む値は保存できないため、次の値を保存しませんでした: %2</translation>
    </message>
    <message>
        <source>The PSP is not connected to the PC (USB mode), or no PSP Memory Stick is in the PC.
Please check and try again.</source>
        <translation>PSP本体がPCに接続(USBモード)されていないか,PSP用のMemoryStickがPCに差し込まれていません。
ご確認の上,もう一度実行して下さい。</translation>
    </message>
    <message>
        <source>Output-</source>
        <translation>保存先-</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>Cannot open the file %1</source>
        <translation>ファイル %1 は開けません</translation>
    </message>
    <message>
        <source>Cannot write to %1</source>
        <translation>%1 に書き込めません</translation>
    </message>
    <message>
        <source>Cannot open the file %1: it is larger than %2 MB</source>
        <translation>ファイル %1 は %2 MB を超えているため開けません</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not an integer</source>
        <translation>&apos;%1&apos; は整数ではありません</translation>
    </message>
    <message>
        <source>Cannot create the folder</source>
        <translation>フォルダを作成できません</translation>
    </message>
</context>
<context>
    <name>Presets</name>
    <message>
        <source>[Ext]</source>
        <translation>[拡張子]</translation>
    </message>
    <message>
        <source>[Size]</source>
        <translation>[ｻｲｽﾞ]</translation>
    </message>
    <message>
        <source>[Codec]</source>
        <translation>[ｺｰﾃﾞｯｸ]</translation>
    </message>
    <message>
        <source>[Frame rate]</source>
        <translation>[ﾌﾚｰﾑﾚｰﾄ]</translation>
    </message>
    <message>
        <source>[Bit rate]</source>
        <translation>[ﾋﾞｯﾄﾚｰﾄ]</translation>
    </message>
    <message>
        <source>[Sampling]</source>
        <translation>[ｻﾝﾌﾟﾙﾚｰﾄ]</translation>
    </message>
    <message>
        <source>PSP standard (H.264 320x240)</source>
        <translation>PSP 標準 (H.264 320x240)</translation>
    </message>
    <message>
        <source>PSP wide (H.264 480x272)</source>
        <translation>PSP ワイド (H.264 480x272)</translation>
    </message>
    <message>
        <source>PSP wide, small (H.264 368x208)</source>
        <translation>PSP ワイド 省容量 (H.264 368x208)</translation>
    </message>
    <message>
        <source>PSP high quality (MPEG-4 480x272)</source>
        <translation>PSP 高画質 (MPEG-4 480x272)</translation>
    </message>
    <message>
        <source>PSP compatible (MPEG-4 320x240)</source>
        <translation>PSP 互換 (MPEG-4 320x240)</translation>
    </message>
    <message>
        <source>PSP long play (MPEG-4 320x240)</source>
        <translation>PSP 長時間 (MPEG-4 320x240)</translation>
    </message>
    <message>
        <source>Phone, small screen (MPEG-4 160x120)</source>
        <translation>携帯 小画面 (MPEG-4 160x120)</translation>
    </message>
    <message>
        <source>TV out (MPEG-4 720x480)</source>
        <translation>TV 出力 (MPEG-4 720x480)</translation>
    </message>
</context>
<context>
    <name>ProgressWindow</name>
    <message>
        <source> Cancel</source>
        <translation> ｷｬﾝｾﾙ</translation>
    </message>
    <message>
        <source>The conversion could not be stopped.</source>
        <translation>変換を中止できませんでした。</translation>
    </message>
</context>
<context>
    <name>TBatchDriver</name>
    <message>
        <source>%1% - %2</source>
        <translation>%1% - %2</translation>
    </message>
    <message>
        <source>Conversion finished</source>
        <translation>変換が終わりました</translation>
    </message>
    <message>
        <source>%1 converted, %2 failed</source>
        <translation>%1 件を変換、%2 件は失敗しました</translation>
    </message>
</context>
<context>
    <name>TMainForm1</name>
    <message>
        <source>Second of the thumbnail picture</source>
        <translation>ｻﾑﾈｲﾙ画像の位置(秒)</translation>
    </message>
    <message>
        <source>%1 Hz</source>
        <translation>%1 Hz</translation>
    </message>
    <message>
        <source>%1 fps</source>
        <translation>%1 fps</translation>
    </message>
    <message>
        <source>%1 kbps</source>
        <translation>%1 kbps</translation>
    </message>
</context>
<context>
    <name>TProgressForm1</name>
    <message>
        <source>Conversion progress</source>
        <translation>変換の進行状況</translation>
    </message>
    <message>
        <source>%1 (file %2 of %3)</source>
        <translation>%1 (%3 件中 %2 件目)</translation>
    </message>
</context>
</TS>
