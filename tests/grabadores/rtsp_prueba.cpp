// RTSP probing and recording against GStreamer's RTSP server inside a test network
// namespace, with Debian's ffprobe and ffmpeg run from the client namespace.
#include "apoyo/espacio_red.h"
#include "apoyo/impresion.h"
#include "apoyo/programa.h"
#include "apoyo/servidor_rtsp.h"
#include "comun/ejecutar.h"
#include "grabadores/rtsp.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

const QString FFPROBE = QStringLiteral("/usr/bin/ffprobe");
const QString FFMPEG = QStringLiteral("/usr/bin/ffmpeg");

Origen camara(const QString& ip, const QString& usuario, const QString& clave) {
    Origen o(QStringLiteral("red"), ip, ip, {});
    o.ip = ip;
    o.usuario = usuario;
    o.clave = clave;
    return o;
}

struct Leido {
    QStringList flujos;       // codec type of each stream
    double segundos = -1;     // of the whole file; negative when unreadable
};

// What ffprobe reads back from a recording.
Leido leido(const QString& fichero) {
    const ResultadoProceso r = ejecutar(FFPROBE, {"-v", "error", "-show_entries",
                                                  "stream=codec_type:format=duration", "-of",
                                                  "csv=p=0", fichero});
    Leido l;
    if (r.estado != 0) return l;
    for (const QString& linea : r.salida.split('\n', Qt::SkipEmptyParts)) {
        bool numero = false;
        const double s = linea.trimmed().toDouble(&numero);
        if (numero) l.segundos = s;
        else l.flujos << linea.trimmed();
    }
    return l;
}

TEST(RTSP, DireccionConCredencialesEscapadas) {
    const struct {
        QString usuario, clave, url;
    } casos[] = {
        {"admin", "", "rtsp://admin:@10.0.0.9:554/x"},
        {"", "secreta", "rtsp://10.0.0.9:554/x"},
        {"a@b", ":/% x", "rtsp://a%40b:%3A%2F%25%20x@10.0.0.9:554/x"},
        {"Ab9", "z-._~ñ", "rtsp://Ab9:z%2D%2E%5F%7E%C3%B1@10.0.0.9:554/x"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(urlRTSP(camara("10.0.0.9", c.usuario, c.clave), "/x"), c.url);
    // A chosen channel is asked for by its own path only: any other would show another camera.
    EXPECT_EQ(rutasRTSP("dahua", 12) + rutasRTSP("hikvision", 3), QStringList({"/cam/realmonitor?channel=12&subtype=0", "/Streaming/Channels/301"}));
    ASSERT_EQ(RUTAS_RTSP.size(), 12);
    EXPECT_EQ(RUTAS_RTSP.first(), QStringLiteral("/"));
    EXPECT_EQ(RUTAS_RTSP.last(), QStringLiteral("/user=admin_password=_channel=1_stream=0.sdp"));
}

// One pair of namespaces for the suite; every case starts its own server in it.
class RTSPReal : public ::testing::Test {
protected:
    static void SetUpTestSuite() { red = new EspacioRed(61); }
    static void TearDownTestSuite() {
        delete red;
        red = nullptr;
    }
    void SetUp() override {
        if (!puedeCrearEspacios()) GTEST_SKIP() << "hace falta ser root para crear espacios de red";
        ASSERT_TRUE(red->listo()) << red->error().toStdString();
    }
    static std::unique_ptr<ServidorRTSP> servidor(OpcionesRTSP o) {
        o.espacio = red->servidor;
        auto s = std::make_unique<ServidorRTSP>(o);
        EXPECT_TRUE(s->listo()) << s->error().toStdString();
        return s;
    }
    // Runs f where the client end lives, so ffprobe and ffmpeg start there.
    static void enCliente(const std::function<void()>& f) { ASSERT_TRUE(enEspacio(red->cliente, f)); }
    static inline EspacioRed* red = nullptr;
};

TEST_F(RTSPReal, SondeoEligeLaPrimeraRutaConVideo) {
    const QString hik = QStringLiteral("/Streaming/Channels/101");
    const QString dahua = QStringLiteral("/cam/realmonitor?channel=1&subtype=0");
    const QString raro = QStringLiteral("p@ss:/% x");
    const struct {
        const char* caso;
        QString auth, usuario, clave;      // what the server wants
        QString usuarioDado, claveDada;    // what the user typed
        QList<std::pair<QString, QString>> rutas;
        std::optional<QString> esperado;
    } casos[] = {
        {"varias rutas: gana la primera de la lista", "ninguna", "", "", "admin", "",
         {{"/live", "video"}, {hik, "video"}}, hik},
        {"también contesta /", "ninguna", "", "", "admin", "", {{hik, "video"}, {"/", "video"}}, "/"},
        {"solo audio no cuenta", "ninguna", "", "", "admin", "", {{dahua, "audio"}, {"/live", "video"}},
         "/live"},
        {"nada con video", "ninguna", "", "", "admin", "", {{"/", "audio"}}, std::nullopt},
        {"básica con caracteres escapados", "basica", "adm in", raro, "adm in", raro, {{hik, "video"}}, hik},
        {"digest con caracteres escapados", "digest", "adm in", raro, "adm in", raro, {{hik, "video"}}, hik},
        {"digest con la clave mal", "digest", "admin", "buena", "admin", "mala", {{hik, "video"}},
         std::nullopt},
        {"clave vacía", "basica", "admin", "", "admin", "", {{"/11", "video"}}, "/11"},
        {"sin usuario en abierto", "ninguna", "", "", "", "tecleada", {{"/onvif1", "video"}}, "/onvif1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        OpcionesRTSP o;
        o.autenticacion = c.auth;
        o.usuario = c.usuario;
        o.clave = c.clave;
        o.rutas = c.rutas;
        const auto s = servidor(o);
        if (!s->listo()) continue;
        std::optional<QString> hallada;
        enCliente([&] { hallada = probarRTSP(camara(red->ipServidor, c.usuarioDado, c.claveDada), FFPROBE); });
        EXPECT_EQ(hallada, c.esperado);
    }
}

// Two recordings side by side from one camera: one to its end, one whose stream freezes
// after five seconds. ffmpeg then waits for ever; the watchdog ends it, and what came
// before the freeze still plays.
TEST_F(RTSPReal, GrabacionCompletaYConElDirectoCongelado) {
    OpcionesRTSP o;
    o.autenticacion = QStringLiteral("digest");
    o.usuario = QStringLiteral("admin");
    o.clave = QStringLiteral("c@m 1");
    o.rutas = {{QStringLiteral("/Streaming/Channels/101"), QStringLiteral("sonido")},
               {QStringLiteral("/live"), QStringLiteral("atasca")}};
    const auto s = servidor(o);
    const struct {
        int segundos;
        QStringList flujos;  // the camera's G.711 sound comes along as AAC
        double minimo, maximo;
    } casos[] = {{5, {"video", "audio"}, 4.0, 6.5}, {8, {"video"}, 0.0, 6.0}};
    QTemporaryDir dir;
    bool hecho[2] = {false, false};
    QList<int> avances[2];
    std::vector<std::thread> hilos;
    for (int i = 0; i < 2; ++i)
        hilos.emplace_back([&, i] {
            enCliente([&] {
                hecho[i] = grabarRTSP(camara(red->ipServidor, o.usuario, o.clave), o.rutas[i].first,
                                      casos[i].segundos, dir.filePath(QString::number(i) + ".mp4"),
                                      FFMPEG, [&](int p) { avances[i] << p; });
            });
        });
    for (auto& h : hilos) h.join();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(o.rutas[i].first.toStdString());
        EXPECT_TRUE(hecho[i]);
        ASSERT_GE(avances[i].size(), 5);
        EXPECT_TRUE(std::is_sorted(avances[i].begin(), avances[i].end()));
        EXPECT_LT(avances[i].first(), 30);
        EXPECT_EQ(avances[i].last(), 100);
        const Leido l = leido(dir.filePath(QString::number(i) + ".mp4"));
        EXPECT_EQ(l.flujos, casos[i].flujos);
        EXPECT_GT(l.segundos, casos[i].minimo);
        EXPECT_LT(l.segundos, casos[i].maximo);
    }
}

// Stand-ins for an ffmpeg that never ends on its own: one that closes its file when
// interrupted, one that ignores the interruption and has to be killed. Both files stay.
// Stopped by the watchdog after a 1 s recording, or by the caller long before the end of
// a 600 s one.
TEST(RTSP, VigiaYParadaInterrumpenYLuegoMatanLoQueNoTermina) {
    QTemporaryDir dir;
    const QString atiende = dir.filePath(QStringLiteral("atiende.sh"));
    const QString sordo = dir.filePath(QStringLiteral("sordo.sh"));
    const QByteArray comun = "for a; do salida=$a; done\n: > \"$salida\"\n";
    ASSERT_TRUE(escribirArchivo(atiende, "#!/bin/sh\n" + comun +
                                             "trap 'echo cerrado >> \"$salida\"; exit 0' INT\n"
                                             "while :; do sleep 0.1; done\n"));
    ASSERT_TRUE(escribirArchivo(sordo, "#!/bin/sh\n" + comun + "trap '' INT\nwhile :; do sleep 0.1; done\n"));
    for (const QString& f : {atiende, sordo})
        QFile(f).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const struct {
        QString programa;
        int segundos;
        bool parar;
        QByteArray contenido;  // of the output file afterwards
    } casos[] = {{atiende, 1, false, "cerrado\n"}, {sordo, 1, false, ""},
                 {atiende, 600, true, "cerrado\n"}, {sordo, 600, true, ""}};
    constexpr int n = std::size(casos);
    bool hecho[n] = {};
    QList<int> avances[n];
    qint64 ms[n] = {};
    std::stop_source paradas[n];
    std::vector<std::thread> hilos;
    // Side by side: each waits out the full watchdog margin.
    for (int i = 0; i < n; ++i)
        hilos.emplace_back([&, i] {
            QElapsedTimer t;
            t.start();
            hecho[i] = grabarRTSP(camara("10.77.0.2", "admin", ""), "/", casos[i].segundos,
                                  dir.filePath(QStringLiteral("salida%1.mp4").arg(i)), casos[i].programa,
                                  [&, i](int p) {
                                      avances[i] << p;
                                      if (casos[i].parar && avances[i].size() == 2) paradas[i].request_stop();
                                  },
                                  paradas[i].get_token());
            ms[i] = t.elapsed();
        });
    for (auto& h : hilos) h.join();
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(casos[i].programa.toStdString() + (casos[i].parar ? " parada" : " vigía"));
        EXPECT_TRUE(hecho[i]);
        EXPECT_EQ(leerArchivo(dir.filePath(QStringLiteral("salida%1.mp4").arg(i))), casos[i].contenido);
        ASSERT_FALSE(avances[i].isEmpty());
        if (casos[i].parar) {
            EXPECT_LT(avances[i].last(), 100);
            EXPECT_LT(ms[i], 120000) << "stopped, not left to run its 600 s";
        } else {
            EXPECT_EQ(avances[i].last(), 100);
        }
    }

    int llamadas = 0;
    EXPECT_FALSE(grabarRTSP(camara("10.77.0.2", "admin", ""), "/", 1, dir.filePath("nada.mp4"),
                            dir.filePath("no-existe/ffmpeg"), [&](int) { ++llamadas; }));
    EXPECT_EQ(llamadas, 0);
}

}  // namespace
