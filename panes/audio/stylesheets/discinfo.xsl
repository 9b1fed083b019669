<?xml version="1.0" encoding="UTF-8"?>
<!-- The disc-information page of the audio-CD pane: one audio entry's
     "Contents" document as an HTML page. Every text of the library is
     written with xsl:value-of, so it is shown as text and never becomes
     markup of the page. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:param name="imgSource" select="'#'"/>
  <xsl:param name="imgStyle" select="'visibility:hidden'"/>
  <xsl:param name="DiskInfo" select="'Disc information'"/>
  <xsl:param name="Artist" select="'Artist'"/>
  <xsl:param name="Genre" select="'Genre'"/>
  <xsl:param name="Year" select="'Year'"/>
  <xsl:param name="Length" select="'Playing time'"/>
  <xsl:param name="Tracks" select="'Tracks'"/>
  <xsl:param name="Disc" select="'Disc'"/>
  <xsl:param name="CatalogueNumber" select="$CatalogueNumber"/>
  <xsl:param name="Location" select="'Location'"/>
  <xsl:param name="TrackTitle" select="'Title'"/>
  <xsl:param name="TrackLength" select="'Length'"/>
  <!-- The entry's label: the heading of a disc without an album title. -->
  <xsl:param name="discLabel" select="''"/>

  <xsl:template match="/">
    <html>
      <head>
        <meta charset="UTF-8"/>
        <title><xsl:value-of select="$discLabel"/></title>
        <style>
          body { font-family: "DejaVu Sans", sans-serif; font-size: 9pt; margin: 0; color: #202020; background: #ffffff; }
          .head { background: #3a5f8f; color: #ffffff; padding: 10px 14px; min-height: 96px; }
          .head img { float: right; max-width: 120px; max-height: 120px; margin-left: 12px; border: 1px solid #ffffff; }
          .caption { font-size: 8pt; text-transform: uppercase; letter-spacing: 1px; opacity: 0.8; }
          .album { font-size: 16pt; font-weight: bold; margin: 2px 0; }
          .artist { font-size: 11pt; }
          table.facts { margin: 10px 14px; border-collapse: collapse; }
          table.facts td { padding: 1px 12px 1px 0; }
          table.facts td.name { color: #606060; }
          table.tracks { margin: 4px 14px 14px 14px; border-collapse: collapse; width: calc(100% - 28px); }
          table.tracks th { text-align: left; border-bottom: 1px solid #a0a0a0; padding: 3px 6px; color: #404040; }
          table.tracks td { padding: 2px 6px; border-bottom: 1px solid #e8e8e8; }
          table.tracks th.number, table.tracks td.number, table.tracks th.length, table.tracks td.length { text-align: right; white-space: nowrap; }
          table.tracks tr:nth-child(even) td { background: #f4f6fa; }
          .by { color: #606060; font-size: 9pt; }
        </style>
      </head>
      <body>
        <xsl:apply-templates select="Contents"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="Contents">
    <div class="head">
      <img id="cover" src="{$imgSource}" style="{$imgStyle}" alt=""/>
      <div class="caption"><xsl:value-of select="$DiskInfo"/></div>
      <div class="album" id="album">
        <xsl:choose>
          <xsl:when test="string(album) != ''"><xsl:value-of select="album"/></xsl:when>
          <xsl:otherwise><xsl:value-of select="$discLabel"/></xsl:otherwise>
        </xsl:choose>
      </div>
      <div class="artist" id="artist"><xsl:value-of select="artist"/></div>
    </div>
    <table class="facts">
      <xsl:call-template name="fact"><xsl:with-param name="name" select="$Artist"/><xsl:with-param name="value" select="artist"/></xsl:call-template>
      <xsl:call-template name="fact"><xsl:with-param name="name" select="$Genre"/><xsl:with-param name="value" select="genre"/></xsl:call-template>
      <xsl:call-template name="fact"><xsl:with-param name="name" select="$Year"/><xsl:with-param name="value" select="year"/></xsl:call-template>
      <xsl:call-template name="fact">
        <xsl:with-param name="name" select="$Length"/>
        <!-- "m:s" as "m:ss" -->
        <xsl:with-param name="value">
          <xsl:if test="length">
            <xsl:value-of select="substring-before(length, ':')"/>
            <xsl:text>:</xsl:text>
            <xsl:if test="string-length(substring-after(length, ':')) = 1">0</xsl:if>
            <xsl:value-of select="substring-after(length, ':')"/>
          </xsl:if>
        </xsl:with-param>
      </xsl:call-template>
      <xsl:call-template name="fact"><xsl:with-param name="name" select="$Tracks"/><xsl:with-param name="value" select="tracks"/></xsl:call-template>
      <xsl:call-template name="fact"><xsl:with-param name="name" select="$Disc"/><xsl:with-param name="value" select="cd-type"/></xsl:call-template>
      <xsl:call-template name="fact"><xsl:with-param name="name" select="'Catalogue number'"/><xsl:with-param name="value" select="catalog-number"/></xsl:call-template>
      <xsl:call-template name="fact"><xsl:with-param name="name" select="$Location"/><xsl:with-param name="value" select="location"/></xsl:call-template>
    </table>
    <xsl:if test="track-item">
      <table class="tracks" id="tracks">
        <tr><th class="number">#</th><th><xsl:value-of select="$TrackTitle"/></th><th class="length"><xsl:value-of select="$TrackLength"/></th><th>ISRC</th></tr>
        <xsl:for-each select="track-item">
          <tr>
            <td class="number"><xsl:value-of select="position()"/></td>
            <td>
              <span class="title"><xsl:value-of select="track-name"/></span>
              <xsl:if test="track-performer | track-composer | track-songwriter">
                <br/>
                <span class="by">
                  <xsl:value-of select="track-performer"/>
                  <xsl:if test="track-performer and (track-composer or track-songwriter)"> &#8212; </xsl:if>
                  <xsl:value-of select="track-composer"/>
                  <xsl:if test="track-composer and track-songwriter">, </xsl:if>
                  <xsl:value-of select="track-songwriter"/>
                </span>
              </xsl:if>
            </td>
            <td class="length"><xsl:value-of select="track-length"/></td>
            <td><xsl:value-of select="track-ISRC"/></td>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template name="fact">
    <xsl:param name="name"/>
    <xsl:param name="value"/>
    <xsl:if test="string($value) != ''">
      <tr><td class="name"><xsl:value-of select="$name"/></td><td><xsl:value-of select="$value"/></td></tr>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
